<tool_chain>
  <name>Shared A</name>
  <include_only/>
  <global_scripts>// a</global_scripts>
  <tool_definitions>
    <options><macro name="M_A" value="'a'"/></options>
    <tool id="TA"><suffix_src value=".a"/><suffix_dest value=".o"/></tool>
  </tool_definitions>
  <options><text id="opt_a"/><text id="opt_a2"/></options>
  <file_filters><file_filter caption="A" filter="*.a"/></file_filters>
  <global_tool_tips><global_tool_tip id="tip_a">a tip</global_tool_tip></global_tool_tips>
</tool_chain>
