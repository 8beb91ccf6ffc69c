<tool_chain><name>Good</name><obj_suffix>.o</obj_suffix><tool_definitions><tool id="CC"/></tool_definitions></tool_chain>
