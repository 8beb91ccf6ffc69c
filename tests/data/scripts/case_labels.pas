{ A case over integers: single labels and label lists, the else part and its absence, values between and
  beyond the labels, labels far apart, a range among the labels, selectors that are reals, in a routine and
  at unit level. }
var I, S;

function Name(N);
begin
  case N of
    -2: Result := 'm';
    0: Result := 'z';
    1, 2: Result := 'o';
    3: Result := 't';
    7, 5: Result := 'f';
  else
    Result := '.';
  end;
end;

function Wide(N);
begin
  Result := 0;
  case N of
    -2147483647: Result := 1;
    2147483647: Result := 2;
    1000000: Result := 3;
    -1000000: Result := 4;
  end;
end;

begin
  S := '';
  for I := -4 to 9 do
    S := S + Name(I);
  Writeln(S);
  Writeln(Name(2.0), Name(2.5), Name(-2.0), Name(3.0), Name(7.0), Name(6.5));
  Writeln(Wide(-2147483647), Wide(2147483647), Wide(1000000), Wide(-1000000), Wide(0), Wide(999999), Wide(-2147483646));
  { no else part: the case ends for values without a label }
  S := '';
  for I := 0 to 13 do
    case I mod 7 of
      0: S := S + 'a';
      1, 2: S := S + 'b';
      4: S := S + 'c';
      6: S := S + 'd';
    end;
  Writeln(S);
  { the labels after a range are tested one by one }
  S := '';
  for I := 0 to 12 do
    case I of
      0: S := S + 'a';
      1: S := S + 'b';
      2: S := S + 'c';
      4..6: S := S + 'r';
      8: S := S + 'e';
    else
      S := S + '.';
    end;
  Writeln(S);
  { a case inside a case }
  S := '';
  for I := 0 to 8 do
    case I div 3 of
      0: case I of
           0: S := S + 'x';
           1: S := S + 'y';
           2: S := S + 'z';
         end;
      1: S := S + '-';
      2: S := S + IntToStr(I);
    end;
  Writeln(S);
end.
