<tool_chain>
  <name>Shared B</name>
  <include_only/>
  <global_scripts>// b</global_scripts>
  <tool_definitions>
    <options><macro name="M_B" value="'b'"/></options>
    <tool id="TB"><suffix_src value=".b"/><suffix_dest value=".o"/></tool>
  </tool_definitions>
  <options><text id="opt_b"/><text id="opt_b2"/></options>
  <file_filters><file_filter caption="B" filter="*.b"/></file_filters>
  <global_tool_tips><global_tool_tip id="tip_b">b tip</global_tool_tip></global_tool_tips>
</tool_chain>
