// Strings holding quotes, backslashes, tabs, line breaks and the texts that end a script element or a line.
var s, t: string;
begin
  s := 'it''s "quoted" \ back\slash \n';
  console.log(s);
  console.log('tab' + #9 + 'end');
  t := 'line1' + #13#10 + 'line2';
  console.log(t);
  console.log('one
two');
  console.log('</script><!-- '' + alert(1) + '' -->');
  console.log('a' + 'b' + ('c' + 'd'));
  console.log(#8 + 'x' + #$2028 + 'y' + #$2029 + 'z');
  t := '';
  console.log(t + '|');
end
