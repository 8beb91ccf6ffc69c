{ Text files used the wrong way, and writes that fail, raise the runtime's I/O errors; nothing is lost
  without a word. The script runs in a folder of its own. }
var F, S, P;

procedure Show(Step);
var M;
begin
  M := ExceptionMessage;
  Writeln(Step, ': ', Copy(M, Pos('I/O', M), 100));
end;

begin
  AssignFile(F, 'text.txt');
  try Readln(F, S); except Show('never opened'); end;
  Rewrite(F);
  Writeln(F, 'one');
  try Readln(F, S); except Show('read after Rewrite'); end;
  try Writeln(Eof(F)); except Show('Eof after Rewrite'); end;
  CloseFile(F);
  try Writeln(F, 'two'); except Show('write when closed'); end;
  try Readln(F, S); except Show('read when closed'); end;
  try Writeln(Eof(F)); except Show('Eof when closed'); end;
  try CloseFile(F); except Show('closed twice'); end;
  try Flush(F); except Show('flush when closed'); end;
  Reset(F);
  try Writeln(F, 'three'); except Show('write after Reset'); end;
  Flush(F);
  Readln(F, S);
  Writeln('read ', S, ' ', Eof(F));
  CloseFile(F);
  Append(F);
  Writeln(F, 'four');
  CloseFile(F);
  Reset(F);
  Readln(F, S);
  Readln(F, P);
  Writeln(S, ' ', P);
  CloseFile(F);
  AssignFile(F, 'missing.txt');
  try Append(F); except Show('Append to a missing file'); end;
  AssignFile(F, '.');
  try Reset(F); except Show('Reset of a folder'); end;
  AssignFile(F, '/dev/full');
  try Rewrite(F); except Show('Rewrite of a device'); end;
  { a regular file whose first byte cannot be written: the address 0 of this process }
  AssignFile(F, '/proc/self/mem');
  Append(F);
  try Writeln(F, 'lost'); except Show('failed write'); end;
  AssignFile(F, 'text.txt');
  Reset(F, 1);
  Writeln(F, 'ignored');
  Writeln(FileSize(F));
  CloseFile(F);
  CloseFile(F);
  Writeln('not reached');
end.
