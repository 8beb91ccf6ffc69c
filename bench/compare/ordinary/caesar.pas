{ Shifts the letters of a text, shifts them back, and looks for palindromes among its words. }
var Text, Coded, Plain, Word, K, I, Found, Letters;

function Shift(C: String; By: Integer): String;
var N;
begin
  N := Ord(C);
  if (N >= Ord('a')) and (N <= Ord('z')) then
    Result := Chr((N - Ord('a') + By + 26) mod 26 + Ord('a'))
  else if (N >= Ord('A')) and (N <= Ord('Z')) then
    Result := Chr((N - Ord('A') + By + 26) mod 26 + Ord('A'))
  else
    Result := C;
end;

function Encode(S: String; By: Integer): String;
var I;
begin
  Result := '';
  for I := 1 to Length(S) do
    Result := Result + Shift(S[I], By);
end;

function IsPalindrome(W: String): Boolean;
var I, J; Same: Boolean;
begin
  I := 1;
  J := Length(W);
  Same := True;
  while Same and (I < J) do
  begin
    Same := LowerCase(W[I]) = LowerCase(W[J]);
    I := I + 1;
    J := J - 1;
  end;
  Result := Same and (Length(W) > 1);
end;

begin
  Text := 'Anna saw a level racecar at noon, and Otto did too; refer to the civic radar kayak rotor';
  Found := 0;
  Letters := 0;
  for K := 1 to 1000 do
  begin
    Coded := Encode(Text, K mod 25 + 1);
    Plain := Encode(Coded, -(K mod 25 + 1));
    if Plain <> Text then Writeln('mismatch');
    Word := '';
    for I := 1 to Length(Plain) + 1 do
      if (I <= Length(Plain)) and (Plain[I] <> ' ') and (Plain[I] <> ',') and (Plain[I] <> ';') then
        Word := Word + Plain[I]
      else
      begin
        if IsPalindrome(Word) then Found := Found + 1;
        Letters := Letters + Length(Word);
        Word := '';
      end;
  end;
  Writeln(Found, ' ', Letters, ' ', Copy(Coded, 1, 12));
end.
