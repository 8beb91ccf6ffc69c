var X;
begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
if X then begin
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end;
end.
