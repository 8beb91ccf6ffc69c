begin
  Writeln('before');
  NoSuchRoutine(1);
  Writeln('after');
end.
