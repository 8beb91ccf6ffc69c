<?xml version="1.0"?>
<!-- The option page's main fixture: a group that only holds groups (first), two groups of options, a second
     group of groups, and a frozen group with a group inside. -->
<tool_chain>
  <name>Morvane 3000</name>
  <abbrev>MV</abbrev>
  <group>_mv</group>
  <obj_suffix>.o</obj_suffix>
  <tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions>
  <options>
    <group id="GOutput" caption="Output">
      <group id="GHex" caption="Hex"><text id="HexName" caption="Hex file" state="out.hex"/></group>
      <group id="GMap" caption="Map"><text id="MapName" caption="Map file" state="out.map"/></group>
    </group>
    <group id="GCompiler" caption="Compiler">
      <tool_id id_ref="CC"/>
      <text id="Defines" caption="Defines" state="DEBUG" on_change="Count.State := Count.State + 'x';"/>
      <text id="Level" caption="Level" state="1" defaultState_script="'2'"/>
      <text id="Dep" caption="Depends" state="free"><freeze_state if="Defines.State = 'FROZEN'" state="locked"/></text>
      <choices id="Opt" caption="Optimization" state="O1">
        <single/>
        <choice id="O0" caption="None"/>
        <choice id="O1" caption="Size"/>
        <choice id="O2" caption="Speed"><freeze_state if="True" state="0"/></choice>
      </choices>
      <choices id="Warn" caption="Warnings" state="W1">
        <choice id="W1" caption="All"/>
        <choice id="W2" caption="Extra"/>
      </choices>
      <text id="Path" caption="Path" state="">
        <button caption="A" on_click="Clicked.State := 'A';"/>
        <button caption="B" on_click="Clicked.State := 'B';"/>
      </text>
      <text id="Count" caption="Count" state="" invisible="1"/>
      <text id="Clicked" caption="Clicked" state="" invisible="1"/>
      <text id="Processor" caption="Processor" state="" invisible="1"/>
      <text id="Fixed" caption="Fixed" state="f"><read_only/></text>
    </group>
    <group id="GExtras" caption="Extras">
      <group id="GMore" caption="More"><text id="MoreText" caption="More" state="m"/></group>
    </group>
    <group id="GFrozen" caption="Frozen">
      <freeze_state if="True" state="x"/>
      <text id="FrozenText" caption="Frozen text" state="f"/>
      <group id="GInner" caption="Inner"><text id="InnerText" caption="Inner text" state="i"/></group>
    </group>
    <group id="GTables" caption="Tables">
      <table_edit id="Macros" caption="Macros" state="">
        <column><text id="MName" caption="Name" state=""><button caption="..." on_click="Clicked.State := 'T';"/></text></column>
        <column><text id="MValue" caption="Value" state="1"/></column>
        <column>
          <choices id="MKind" caption="Kind" state="K1"><single/><choice id="K1" caption="Plain"/><choice id="K2" caption="String"/></choices>
        </column>
        <column><choices id="MOn" caption="On" state="ON"><choice id="ON" caption="On"/></choices></column>
      </table_edit>
    </group>
  </options>
</tool_chain>
