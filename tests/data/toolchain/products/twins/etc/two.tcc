<tool_chain>
  <name>Same</name>
  <caption>from two</caption>
  <obj_suffix>.o</obj_suffix>
  <tool_definitions><tool id="CC"/></tool_definitions>
</tool_chain>
