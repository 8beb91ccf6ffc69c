{ Hashes generated keys into buckets, character by character. }
var Buckets: array[0..255] of Integer;
    I, J, H, W, Largest, Used;
begin
  for I := 0 to 255 do
    Buckets[I] := 0;
  for I := 1 to 100000 do
  begin
    W := 'key' + IntToStr(I * 7919 mod 100003) + '_item';
    H := 0;
    for J := 1 to Length(W) do
      H := (H * 31 + Ord(W[J])) mod 1000003;
    Buckets[H mod 256] := Buckets[H mod 256] + 1;
  end;
  Largest := 0;
  Used := 0;
  for I := 0 to 255 do
  begin
    if Buckets[I] > Largest then Largest := Buckets[I];
    if Buckets[I] > 0 then Used := Used + 1;
  end;
  Writeln(Largest, ' ', Used);
end.
