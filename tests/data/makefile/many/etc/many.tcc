<?xml version="1.0" encoding="UTF-8"?>
<!-- A toolchain whose scripts give the project up to 21 target extensions and whose one tool makes none of
     them: the all rule alone. -->
<tool_chain>
  <name>Many</name>
  <group>_many</group>
  <obj_suffix>.obj</obj_suffix>
  <tool_definitions>
    <tool id="CC"><suffix_src value=".c"/><suffix_dest value=".obj"/></tool>
  </tool_definitions>
  <options>
    <group id="Targets" caption="Targets">
      <text id="Count" caption="Target extensions" state="20">
        <makefile_generator>
          <selected><![CDATA[
if Count.State <> '0' then
begin
  Gobal.SetPrjTargetExt('.e01');
  Gobal.AddPrjTargetExt('.e02');
  Gobal.AddPrjTargetExt('.e03');
  Gobal.AddPrjTargetExt('.e04');
  Gobal.AddPrjTargetExt('.e05');
  Gobal.AddPrjTargetExt('.e06');
  Gobal.AddPrjTargetExt('.e07');
  Gobal.AddPrjTargetExt('.e08');
  Gobal.AddPrjTargetExt('.e09');
  Gobal.AddPrjTargetExt('.e10');
  Gobal.AddPrjTargetExt('.e11');
  Gobal.AddPrjTargetExt('.e12');
  Gobal.AddPrjTargetExt('.e13');
  Gobal.AddPrjTargetExt('.e14');
  Gobal.AddPrjTargetExt('.e15');
  Gobal.AddPrjTargetExt('.e16');
  Gobal.AddPrjTargetExt('.e17');
  Gobal.AddPrjTargetExt('.e18');
  Gobal.AddPrjTargetExt('.e19');
  Gobal.AddPrjTargetExt('.e20');
  Gobal.AddPrjTargetExt('.e21');
  Gobal.EnablePrjTargetExt('.e21', Count.State = '21');
end;
]]></selected>
        </makefile_generator>
      </text>
    </group>
  </options>
</tool_chain>
