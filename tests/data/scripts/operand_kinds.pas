{ The same operations with their operands in routine locals, in globals, mixed, and in a var parameter: each
  line must read the same wherever its operands live. The unused variables first in each place make a slot
  taken from the wrong place hold a different value. }
var H1, H2, H3, H4, H5, H6, GA, GB, GZ, GR, GS: Variant;

procedure Ops(Where: String; A, B, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8, Z9, Z10: Variant);
begin
  Writeln(Where, ': ', Z1, ' ', Z2, ' ', Z3, ' ', Z4, ' ', Z5, ' ', Z6, ' ', Z7, ' ', Z8, ' ', Z9, ' ', Z10);
end;

function Flags(A, B, C: Variant): String;
begin
  Result := '';
  if A < B then Result := Result + '<';
  if A <= B then Result := Result + 'l';
  if A = B then Result := Result + '=';
  if A <> B then Result := Result + '#';
  if A >= B then Result := Result + 'g';
  if A > B then Result := Result + '>';
  if A < C then Result := Result + 'c';
end;

procedure IntoVar(var V: Variant; A, B: Variant);
begin
  V := A + B;
  V := A - B;
  V := V * B;
end;

function Ten: Variant;
begin
  Result := 10;
end;

procedure Locals;
var LA, LB, P, Q, P3, P4, P5, P6, P7, P8, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8, Z9, Z10, S, I;
begin
  P := 1000;
  Q := 2000;
  P3 := 3000; P4 := 4000; P5 := 5000; P6 := 6000; P7 := 7000; P8 := 8000;
  LA := 13;
  LB := 3;
  { every operand a local }
  Z1 := LA + LB; Z2 := LA - LB; Z3 := LA * LB; Z4 := LA div LB; Z5 := LA mod LB;
  Z6 := LA and LB; Z7 := LA or LB; Z8 := LA xor LB; Z9 := LA shl LB; Z10 := LA shr LB;
  Ops('local', LA, LB, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8, Z9, Z10);
  { left side global, right side local, result local }
  Z1 := GA + LB; Z2 := GA - LB; Z3 := GA * LB; Z4 := GA div LB; Z5 := GA mod LB;
  Z6 := GA and LB; Z7 := GA or LB; Z8 := GA xor LB; Z9 := GA shl LB; Z10 := GA shr LB;
  Ops('global+local', LA, LB, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8, Z9, Z10);
  { left side local, right side global, result local }
  Z1 := LA + GB; Z2 := LA - GB; Z3 := LA * GB; Z4 := LA div GB; Z5 := LA mod GB;
  Z6 := LA and GB; Z7 := LA or GB; Z8 := LA xor GB; Z9 := LA shl GB; Z10 := LA shr GB;
  Ops('local+global', LA, LB, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8, Z9, Z10);
  { both sides local, results into globals }
  GZ := LA + LB; Z1 := GZ; GZ := LA - LB; Z2 := GZ; GZ := LA * LB; Z3 := GZ; GZ := LA div LB; Z4 := GZ;
  GZ := LA mod LB; Z5 := GZ; GZ := LA and LB; Z6 := GZ; GZ := LA or LB; Z7 := GZ; GZ := LA xor LB; Z8 := GZ;
  GZ := LA shl LB; Z9 := GZ; GZ := LA shr LB; Z10 := GZ;
  Ops('local to global', LA, LB, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8, Z9, Z10);
  { a number on the right, local and global left sides }
  Z1 := LA + 3; Z2 := GA - 3; Z3 := LA * 3; Z4 := GA div 3; Z5 := LA mod 3;
  Z6 := GA and 3; Z7 := LA or 3; Z8 := GA xor 3; Z9 := LA shl 3; Z10 := GA shr 3;
  Ops('number', LA, LB, Z1, Z2, Z3, Z4, Z5, Z6, Z7, Z8, Z9, Z10);
  { a sum kept in a local from a global and the other way round }
  S := 0;
  GS := 0;
  for I := 1 to 4 do
  begin
    S := S + GB;
    GS := GS + LB;
    S := S - 1;
    GS := GS - 1;
  end;
  Writeln('sums: ', S, ' ', GS);
  Writeln('flags local: ', Flags(LA, LB, 20), ' ', LA < LB, ' ', LA >= GB, ' ', GA <> LB, ' ', LB = GB);
  S := '';
  if LA > LB then S := S + 'a';
  if LA > GB then S := S + 'b';
  if GA < LB then S := S + 'c';
  if LA = 13 then S := S + 'd';
  if LA <> 13 then S := S + 'e';
  if LB <= GA then S := S + 'f';
  Writeln('conditions local: ', S);
  { a function's result on the left }
  GZ := Ten + LB; Z1 := GZ; GZ := Ten - LB; Z2 := GZ; Z3 := Ten + GB; GZ := Ten + 5; Z4 := GZ; Z5 := Ten - 5;
  Writeln('results: ', Z1, ' ', Z2, ' ', Z3, ' ', Z4, ' ', Z5, ' ', P8);
  { longer chains: operations on a temporary with a local or a global }
  Z1 := LA * LB xor GB; Z2 := LA - LB shl GB; Z3 := GA * GB div LB;
  Writeln('chains: ', Z1, ' ', Z2, ' ', Z3);
  IntoVar(GZ, LA, LB);
  IntoVar(Z1, GA, GB);
  Writeln('var: ', GZ, ' ', Z1, ' ', P, ' ', Q, ' ', P8);
end;

var I: Variant;
begin
  H1 := -7;
  H2 := -9;
  H3 := -11;
  H4 := -13;
  H5 := -15;
  H6 := -17;
  GA := 13;
  GB := 3;
  { every operand a global }
  GR := GA + GB; Writeln('global: ', GR, ' ', GA - GB, ' ', GA * GB, ' ', GA div GB, ' ', GA mod GB, ' ',
    GA and GB, ' ', GA or GB, ' ', GA xor GB, ' ', GA shl GB, ' ', GA shr GB);
  GR := GA + GB; GS := GA - GB; GZ := GA * GB;
  Writeln('global stores: ', GR, ' ', GS, ' ', GZ);
  GR := GA mod 3; GS := GA shl 3; GZ := GA xor 3;
  Writeln('global numbers: ', GR, ' ', GS, ' ', GZ);
  GS := 0;
  for I := 1 to 4 do
  begin
    GS := GS + GB;
    GS := GS - 1;
  end;
  Writeln('global sum: ', GS);
  GR := '';
  if GA > GB then GR := GR + 'a';
  if GA < GB then GR := GR + 'b';
  if GA = 13 then GR := GR + 'd';
  if GB >= 3 then GR := GR + 'f';
  Writeln('conditions global: ', GR, ' ', Flags(GB, GA, 2));
  Locals;
  { reals on the same forms }
  GA := 13.5;
  GB := 3;
  GR := GA + GB; GS := GA - GB; GZ := GA * GB;
  Writeln('reals: ', GR, ' ', GS, ' ', GZ, ' ', Flags(GA, GB, 14));
  Writeln(H1, ' ', H2, ' ', H3, ' ', H4, ' ', H5, ' ', H6);
end.
