program null_comparisons;

// Null (what a nil object becomes) against a value of every kind, on either side of = <> < <= > >=, in the
// machine's value forms, its compare-and-branch forms and Evaluate: one rule for all. Null equals only Null
// and what holds no object (nil), and is less than anything else but Empty; nil equals Null and 0.
// Each row: Null op X (values, branches, Evaluate), then X op Null (the same three); T or F for = <> < <= > >=.

var
  X, Y, N, L, V, H;

function T(B): String;
begin
  if B then Result := 'T' else Result := 'F';
end;

// No object, as a routine that gives an object answers when it has none.
function GetNull;
begin
  Result := PointerToObject(0);
end;

function Values(A, B): String;
begin
  Result := T(A = B) + T(A <> B) + T(A < B) + T(A <= B) + T(A > B) + T(A >= B);
end;

function Branches(A, B): String;
begin
  Result := '';
  if A = B then Result := Result + 'T' else Result := Result + 'F';
  if A <> B then Result := Result + 'T' else Result := Result + 'F';
  if A < B then Result := Result + 'T' else Result := Result + 'F';
  if A <= B then Result := Result + 'T' else Result := Result + 'F';
  if A > B then Result := Result + 'T' else Result := Result + 'F';
  if A >= B then Result := Result + 'T' else Result := Result + 'F';
end;

function Evaluated(A, B): String;
begin
  X := A;
  Y := B;
  Result := T(Evaluate('X = Y')) + T(Evaluate('X <> Y')) + T(Evaluate('X < Y')) + T(Evaluate('X <= Y')) +
    T(Evaluate('X > Y')) + T(Evaluate('X >= Y'));
end;

procedure Row(Name, V);
begin
  Writeln(Name, ': ', Values(N, V), ' ', Branches(N, V), ' ', Evaluated(N, V), ' ', Values(V, N), ' ',
    Branches(V, N), ' ', Evaluated(V, N));
end;

begin
  N := GetNull;
  L := TStringList.Create;
  H := 0.5;
  Row('Empty', Unassigned);
  Row('Null', GetNull);
  Row('nil', nil);
  Row('0', 0);
  Row('5', 5);
  Row('-5', -5);
  Row('real 0', H - H);  // a whole real of the code would be loaded as an integer
  Row('2.5', 2.5);
  Row('-2.5', -2.5);
  Row('True', True);
  Row('False', False);
  Row('empty text', '');
  Row('abc', 'abc');
  Row('text 0', '0');
  Row('Int64 0', StrToInt64('0'));
  Row('object', L);
  Row('array', [1, 2]);
  // the constants of the code
  Writeln('Null and 0: ', T(N = 0), T(0 = N), T(N <> 0), T(N < 0), T(0 > N), T(N >= 0));
  Writeln('Null and nil: ', T(N = nil), T(nil = N), T(N <> nil), T(N < nil), T(N >= nil));
  Writeln('Evaluate: ', T(Evaluate('GetNull = 0')), T(Evaluate('GetNull = nil')), T(Evaluate('GetNull < 0')),
    T(Evaluate('nil = 0')), T(Evaluate('L = nil')));
  // nil kept in a variable is still nil; a 0 worked out is no nil
  V := nil;
  Writeln('nil kept: ', T(N = V), T(V = 0), T(V = nil), T(L = V), T(Assigned(V)), ' ', V + 1);
  V := 1 - 1;
  Writeln('0 worked out: ', T(N = V), T(V = nil));
  L.Free;
end.
