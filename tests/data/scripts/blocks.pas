{ An untyped file counts what was written, buffered or not; reads that fall short raise; the null block
  that New and GetMem(P, 0) hand out frees without error. }
var F, P, Q, N;
begin
  GetMem(P, 10);
  FillChar(P, 10, 65);
  AssignFile(F, 'block.bin');
  Rewrite(F, 1);
  BlockWrite(F, P, 10);
  Writeln(FilePos(F), ' ', FileSize(F));
  Seek(F, 0);
  GetMem(Q, 10);
  BlockRead(F, Q, 4, N);
  Writeln(N, ' ', FilePos(F));
  CloseFile(F);
  Reset(F, 4);
  Writeln(FileSize(F));
  BlockRead(F, Q, 2);
  try BlockRead(F, Q, 1); except Writeln('short read'); end;
  CloseFile(F);
  try Writeln(FileSize(F)); except Writeln('size when closed'); end;
  FreeMem(Q);
  New(Q);
  Writeln(Q, ' ', Assigned(Q));
  Dispose(Q);
  GetMem(Q, 0);
  FreeMem(Q);
  FreeMem(P);
  Writeln('freed');
end.
