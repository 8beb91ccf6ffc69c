program null_comparisons;

// Null (what a routine that gives an object answers when it has none) against a value of every kind, on either
// side of = <> < <= > >=, in the machine's value forms, its compare-and-branch forms and Evaluate; then case,
// and the compiler's folding of constants. Equality and ordering follow two rules:
//   =, <>, case: a pair of Empty, Null, integers and objects compares integer images, Null counting as 0 and an
//     object as its reference (so Null = 0, Null = nil and nil = 0 hold; an object equals none of them), Empty
//     equals only Empty; a pair with any other kind (a real, a Boolean, a text, an Int64, an array) goes by the
//     variant equality, where Null equals only Null.
//   < <= > >=: the variant ordering, where Empty lies below everything else and Null below everything but Empty.
// Each row: Null op X (values, branches, Evaluate), then X op Null (the same three); T or F for = <> < <= > >=.

var
  X, Y, N, L, V, H;

function T(B): String;
begin
  if B then Result := 'T' else Result := 'F';
end;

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

// A label is tested with =, a range with the ordering.
function Cased(A): String;
begin
  case A of
    0: Result := 'zero';
    5: Result := 'five';
  else
    Result := 'other';
  end;
end;

function CasedNil(A): String;
begin
  case A of
    nil: Result := 'nil';
  else
    Result := 'other';
  end;
end;

function CasedRange(A): String;
begin
  case A of
    -1..1: Result := 'in';
  else
    Result := 'out';
  end;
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
    T(Evaluate('nil = 0')), T(Evaluate('L = nil')), T(Evaluate('L <> nil')));
  // nil kept in a variable is the integer 0
  V := nil;
  Writeln('nil kept: ', T(N = V), T(V = 0), T(V = nil), T(L = V), T(L <> V), T(Assigned(V)), ' ', V + 1);
  V := 1 - 1;
  Writeln('0 worked out: ', T(N = V), T(V = nil));
  // an object against nil and 0, and against itself
  Writeln('object: ', T(L = nil), T(nil = L), T(L <> nil), T(L = 0), T(L = L), T(L <> L));
  // case: Null and nil are taken by the label 0 (and nil), Empty and an object by none; a range orders Null and
  // Empty below it
  Writeln('case: ', Cased(N), ' ', Cased(nil), ' ', Cased(0), ' ', Cased(Unassigned), ' ', Cased(L), ' ', Cased(5));
  Writeln('case nil: ', CasedNil(N), ' ', CasedNil(nil), ' ', CasedNil(0), ' ', CasedNil(Unassigned), ' ',
    CasedNil(L), ' ', CasedNil(5));
  Writeln('case range: ', CasedRange(N), ' ', CasedRange(nil), ' ', CasedRange(0), ' ', CasedRange(Unassigned));
  // folded by the compiler
  Writeln('folded: ', T(nil = 0), T(0 = nil), T(nil <> 0), T(Unassigned = Unassigned), T(Unassigned = nil),
    T(nil = Unassigned), T(Unassigned < nil), T(nil <= Unassigned));
  L.Free;
end.
