<tool_chain><include_only/><include>other.tcc</include><options><text id="a_4AA930BC_A813_46EE_910B_E22FFC3FC1DC_"/></options></tool_chain>
