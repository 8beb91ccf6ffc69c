// The host workspace's enumerations as scripts name them, and the violation table's levels and groups.
begin
  // flow states, component kinds, databases, flattening, variations, variant graphics, scopes, pin types
  Writeln(eState_UpToDate, ' ', eState_None, ' ', eComponentKind_Standard_NoBOM, ' ', eDatabaseType_Other, ' ',
          eFlatten_Global, ' ', eVariation_Alternate, ' ', eVariantGraphics_MeshBox, ' ', eScopeGlobal, ' ',
          eElectricPower);
  // ownership warnings, compilation stages, error levels and groups, connection codes, parameter kinds, ECOs
  Writeln(eFileOwnershipWarningLevel_Dialog, ' ', eCompilationStage_Flattening, ' ', eErrorLevelFatal, ' ',
          eErrorGroupHighLevelCodeSymbols, ' ', eCC_PortInput, ' ', eCC_UnConnected, ' ', eParameterKind_Float, ' ',
          eECO_CheckSupportForAction);
  // violation kinds: the first, one in the middle, the last
  Writeln(eError_OffGridObject, ' ', eError_DuplicateNets, ' ', eError_NoError, ' ', eError_HDLIdentifierRenamed);
  Writeln(eModification_Unknown, ' ', eModification_AddComponent, ' ', eModification_UpdatePartSymbol);
  Writeln(eChannelRoomNamingStyle_MixedNamePath, ' ', eFilter_ProjectSource_SCR, ' ', eHighlight_ZoomCursor, ' ',
          eReleaseDistributionPart_FabricationOutputs, ' ', eIdWorkspace, ' ', eIdDocumentPCB, ' ', eSignalInOut);
  // snippets, font queries and live highlighting of the client declarations
  Writeln(eSnippetCreationByUnionIndex, ' ', eSetFont, ' ', eLiveHighlightMode_High);
  // level and group of a violation kind; outside the table a warning of the miscellaneous group
  Writeln(GetViolationTypeDefaultLevel(eError_MultipleConfigurationTargets), ' ',
          GetViolationTypeGroup(eError_MultipleConfigurationTargets));
  Writeln(GetViolationTypeDefaultLevel(eError_SameParameterWithDifferentValues), ' ',
          GetViolationTypeGroup(eError_SameParameterWithDifferentValues));
  Writeln(GetViolationTypeDefaultLevel(eError_RangeSyntaxError), ' ', GetViolationTypeGroup(eError_RangeSyntaxError));
  Writeln(GetViolationTypeDefaultLevel(eError_HarnessDefinitionConflict), ' ',
          GetViolationTypeGroup(eError_HarnessDefinitionConflict) = eErrorGroupHarnesses);
  Writeln(GetViolationTypeGroup(eError_CodeSymbolMissingExportedRoutine), ' ',
          GetViolationTypeDefaultLevel(eError_HDLIdentifierRenamed), ' ', GetViolationTypeGroup(eError_HDLIdentifierRenamed));
  Writeln(GetViolationTypeDefaultLevel(98), ' ', GetViolationTypeGroup(98), ' ', GetViolationTypeDefaultLevel(-1), ' ',
          GetViolationTypeGroup(-1));
end.
