{ The other side of the component stream tests: the class library's own converters.
    streamconv b2t IN OUT   every binary component stream of IN as text
    streamconv t2b IN OUT   one text object description of IN as a binary stream
  An unreadable stream ends the program with a run-time error (non-zero exit). }
program streamconv;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

var
  Source, Target: TFileStream;
begin
  if ParamCount <> 3 then
    Halt(64);
  Source := TFileStream.Create(ParamStr(2), fmOpenRead or fmShareDenyWrite);
  Target := TFileStream.Create(ParamStr(3), fmCreate);
  try
    if ParamStr(1) = 'b2t' then
      while Source.Position < Source.Size do
        ObjectBinaryToText(Source, Target)
    else if ParamStr(1) = 't2b' then
      ObjectTextToBinary(Source, Target)
    else
      Halt(64);
  finally
    Target.Free;
    Source.Free;
  end;
end.
