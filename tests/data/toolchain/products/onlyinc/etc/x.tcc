<tool_chain><name>X</name><include_only/><options><text id="x"/></options></tool_chain>
