<?xml version="1.0"?>
<tool_chain>
  <name>Hidden chain</name>
  <abbrev>HD</abbrev>
  <group>_hd</group>
  <obj_suffix>.o</obj_suffix>
  <hide_dialog/>
  <tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions>
  <options/>
</tool_chain>
