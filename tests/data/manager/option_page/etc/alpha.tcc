<?xml version="1.0"?>
<tool_chain>
  <name>Alpha chain</name>
  <abbrev>AL</abbrev>
  <group>_al</group>
  <obj_suffix>.o</obj_suffix>
  <tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions>
  <options>
    <group id="GGeneral" caption="General"><text id="AlphaText" caption="Alpha text" state="a"/></group>
  </options>
</tool_chain>
