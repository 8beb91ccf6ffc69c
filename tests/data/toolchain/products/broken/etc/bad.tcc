<tool_chain><name>Bad</name><obj_suffix>.o</obj_suffix>
<tool_definitions><tool id="CC"/></tool_definitions>
<colour/>
</tool_chain>
