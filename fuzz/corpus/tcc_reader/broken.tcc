<tool_chain><options><text id="t"><on_change><LITERAL>x</LITERAL></on_change></text></options>
