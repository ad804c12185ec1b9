// Integer and floating-point arithmetic, div and mod on negative numbers, nested brackets, compound assignments.
var a, b, c: integer;
var x: double;
begin
  a := 17; b := 5; c := 3;
  console.log(a div b);
  console.log(a mod b);
  console.log(-a div b);
  console.log(-a mod b);
  console.log(a - (b - c));
  console.log((a - b) - c);
  console.log(a - b - c);
  console.log(a * (b + c));
  console.log(a * b + c);
  console.log(((a + 1) * (b - 2)) div (c + 1));
  console.log(100 div (7 - 2) div 2);
  console.log(a div (b div 2));
  console.log(2 * -c);
  console.log(-(a - b));
  console.log(a / 4);
  console.log(a / (b * 4));
  x := 2.5;
  console.log(x * 4);
  console.log(x + 0.25);
  console.log(x - (1.5 - 0.5));
  a += 3;
  console.log(a);
  a -= 10;
  console.log(a);
  a *= 2;
  console.log(a);
  x /= 2;
  console.log(x);
  x *= 3;
  console.log(x);
  console.log(1000000 * 1000);
end
