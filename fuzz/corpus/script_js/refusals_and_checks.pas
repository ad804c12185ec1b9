x := case a of 1: 2 end; y := b^; z := @c;
function f(a: integer): integer; var s: string = 'a''b'; begin try raise except on E: Exception do raise end end;
break; o.Items[1] := 'x'; q := TStringList.Create; q.Nothing(1, 2);