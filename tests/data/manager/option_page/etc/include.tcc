<?xml version="1.0"?>
<tool_chain>
  <name>Include part</name>
  <abbrev>IP</abbrev>
  <group>_ip</group>
  <obj_suffix>.o</obj_suffix>
  <include_only/>
  <tool_definitions><tool id="CC"><suffix_src value=".c"/><suffix_dest value=".o"/></tool></tool_definitions>
  <options/>
</tool_chain>
