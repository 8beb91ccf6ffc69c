{ Labels are names: a number is refused where it is declared. }
label 10;
begin
  goto 10;
  10: Writeln('placed');
end.
