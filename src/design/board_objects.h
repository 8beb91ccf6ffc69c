#pragma once
// The unit routines that ask the board editor: the corners of texts and fills, whether a board holds an
// embedded board array, the zoom rectangle of the workspace's navigation; and the TrueType font names
// through fontconfig.

#include <cstdint>
#include <string>

#include "classlib/string_list.h"
#include "design/board_units.h"
#include "design/pcb_interfaces.h"
#include "rtl/workspace_interfaces.h"

namespace design {

// A corner of the text or fill of handle P, grown by ExpandBy and turned about the centre by the object's
// rotation; 0 when the handle names no text or fill.
int32_t GetFillBLX(uintptr_t P, int32_t ExpandBy);
int32_t GetFillBLY(uintptr_t P, int32_t ExpandBy);
int32_t GetFillTLX(uintptr_t P, int32_t ExpandBy);
int32_t GetFillTLY(uintptr_t P, int32_t ExpandBy);
int32_t GetFillTRX(uintptr_t P, int32_t ExpandBy);
int32_t GetFillTRY(uintptr_t P, int32_t ExpandBy);
int32_t GetFillBRX(uintptr_t P, int32_t ExpandBy);
int32_t GetFillBRY(uintptr_t P, int32_t ExpandBy);

bool Board_IsEmbeddedArray(uintptr_t ABoard);

// ZoomRect is left as it is without a workspace or a focused project.
void FindZoomRect(const TCoordRect& FarRect, const TCoordRect& CloseRect, TCoordRect& ZoomRect);
void FindZoomRect(rtl::IWorkspace* Workspace, const TCoordRect& FarRect, const TCoordRect& CloseRect,
                  TCoordRect& ZoomRect);

// Fonts: the TrueType families fontconfig knows (AFontName empty: all of them), face names cut at 32
// characters, duplicates kept. There is no device context here: DC is ignored.
void EnumFontsW(uintptr_t DC, const std::string& AFontName, IPCB_WideStrings* Items);
void EnumFontsA(uintptr_t DC, const std::string& AFontName, classlib::TStrings* Items);
int32_t LoadFontNamesW(IPCB_WideStrings* Items);
int32_t LoadFontNamesA(classlib::TStrings* Items);
std::string GetLocalizedFontName(const std::string& FontName);
// Always True; copies when both lists are there and the wide one holds entries.
bool StringListCopy(IPCB_WideStrings* AWideStringList, classlib::TStrings* AAnsiStringList);

}  // namespace design
