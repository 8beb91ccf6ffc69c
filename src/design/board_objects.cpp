/*
 * Turns raw object handles into PCB server interfaces to compute the rotated corners of texts and
 * fills and to look for an embedded board, works out a navigation zoom rectangle, and collects
 * TrueType family names from fontconfig. Handle queries go through Lookup, whose nil result the
 * callers turn into 0 or false. Corner and zoom arithmetic runs in 64 bits and is narrowed by
 * CheckedCoord at the end, so a result outside 32 bits raises instead of wrapping. The font
 * routines share TrueTypeFaces and differ in the list they fill and what they do with it.
 */
#include "design/board_objects.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "classlib/interfaces.h"
#include "classlib/sysutils.h"
#include "design/pcb_server.h"
#include "platform/late_library.h"
#include "rtl/workspace.h"

namespace design {

using classlib::OleCheck;

namespace {

IPtr<IPCB_ServerObjects> ServerObjects() { return classlib::Supports<IPCB_ServerObjects>(PCBServer().Get()); }

// The object of the handle as interface I; nil when the lookup fails.
template <class I>
IPtr<I> Lookup(uintptr_t Handle) {
  IPtr<IPCB_ServerObjects> server = ServerObjects();
  if (!server) return {};
  IPtr<IInterface> object;
  bool found = false;
  OleCheck(server->LookupObject(Handle, I::IID, object, found));
  // The call can succeed and still report no object, so the flag and the pointer are both tested.
  if (!found || !object) return {};
  return IPtr<I>(static_cast<I*>(object.Get()));
}

// Corners as they lie before rotation: left is X1, right is X2, bottom is Y1 and top is Y2.
enum TCorner { cBottomLeft, cTopLeft, cTopRight, cBottomRight };

// Grows the unrotated rectangle by E, then turns the chosen corner about the centre. Both
// coordinates are computed even though one is returned, because rotation mixes them. Example: a
// fill from (0,0) to (100,40) with E 10 and rotation 90 has its bottom left at (-10,-10) and its
// centre at (50,20); the offset (-60,-30) becomes (30,-60), giving (80,-40).
int32_t FillCorner(uintptr_t P, int32_t E, TCorner Corner, bool WantX) {
  IPtr<IPCB_RectangularPrimitive> rect = Lookup<IPCB_RectangularPrimitive>(P);
  if (!rect) return 0;
  IPtr<rtl::IPCB_Primitive> primitive = classlib::Supports<rtl::IPCB_Primitive>(rect.Get());
  rtl::TObjectId kind = rtl::eNoObject;
  if (primitive) OleCheck(primitive->GetState_ObjectId(kind));
  // Having the rectangular interface is not enough; the object id decides. Without a primitive
  // interface kind stays eNoObject, which also ends in 0.
  if (kind != rtl::eTextObject && kind != rtl::eFillObject) return 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double rotation = 0;
  OleCheck(rect->GetState_X1(x1));
  OleCheck(rect->GetState_Y1(y1));
  OleCheck(rect->GetState_X2(x2));
  OleCheck(rect->GetState_Y2(y2));
  OleCheck(rect->GetState_Rotation(rotation));
  // Widened before adding, since two 32-bit coordinates can overflow their sum. The division drops
  // a half unit: edges 0 and 5 give centre 2.
  const int64_t cx = (int64_t{x1} + x2) / 2, cy = (int64_t{y1} + y2) / 2;
  int64_t x = Corner == cBottomLeft || Corner == cTopLeft ? int64_t{x1} - E : int64_t{x2} + E;
  int64_t y = Corner == cBottomLeft || Corner == cBottomRight ? int64_t{y1} - E : int64_t{y2} + E;
  RotateAround(x, y, cx, cy, rotation);
  return CheckedCoord(WantX ? x : y);
}

// Destroys the board's iterator on every way out.
class TIteratorGuard {
 public:
  // The board is held as a raw pointer, so the caller's own reference must outlive the guard.
  TIteratorGuard(IPCB_Board* Board, IPtr<IPCB_BoardIterator> Iterator) : FBoard(Board), FIterator(std::move(Iterator)) {}
  ~TIteratorGuard() {
    // Reached with an iterator only when Destroy did not run, for instance after a filter call
    // raised. The result is ignored because a destructor must not raise during unwinding.
    if (FIterator) FBoard->BoardIterator_Destroy(FIterator);
  }
  void Destroy() {
    // The member is emptied before the call, so if OleCheck raises, the destructor does not
    // destroy the iterator a second time.
    IPtr<IPCB_BoardIterator> it = std::move(FIterator);
    FIterator = nullptr;
    OleCheck(FBoard->BoardIterator_Destroy(it));
  }
  IPCB_BoardIterator* operator->() const { return FIterator.Get(); }

 private:
  IPCB_Board* FBoard;
  IPtr<IPCB_BoardIterator> FIterator;
};

}  // namespace

int32_t GetFillBLX(uintptr_t P, int32_t E) { return FillCorner(P, E, cBottomLeft, true); }
int32_t GetFillBLY(uintptr_t P, int32_t E) { return FillCorner(P, E, cBottomLeft, false); }
int32_t GetFillTLX(uintptr_t P, int32_t E) { return FillCorner(P, E, cTopLeft, true); }
int32_t GetFillTLY(uintptr_t P, int32_t E) { return FillCorner(P, E, cTopLeft, false); }
int32_t GetFillTRX(uintptr_t P, int32_t E) { return FillCorner(P, E, cTopRight, true); }
int32_t GetFillTRY(uintptr_t P, int32_t E) { return FillCorner(P, E, cTopRight, false); }
int32_t GetFillBRX(uintptr_t P, int32_t E) { return FillCorner(P, E, cBottomRight, true); }
int32_t GetFillBRY(uintptr_t P, int32_t E) { return FillCorner(P, E, cBottomRight, false); }

// One match settles the question, so only the first object that passes the filters is fetched.
bool Board_IsEmbeddedArray(uintptr_t ABoard) {
  IPtr<IPCB_Board> board = Lookup<IPCB_Board>(ABoard);
  if (!board) return false;
  IPtr<IPCB_BoardIterator> created;
  OleCheck(board->BoardIterator_Create(created));
  if (!created) return false;
  TIteratorGuard iterator(board.Get(), std::move(created));
  TV6_LayerSet layers;
  for (TV6_Layer L = 1; L <= 75; ++L) layers.set(static_cast<size_t>(L));
  OleCheck(iterator->AddFilter_ObjectSet(1u << 21));  // embedded-board objects
  OleCheck(iterator->AddFilter_LayerSet(layers));
  OleCheck(iterator->AddFilter_Method(eProcessFree));
  IPtr<rtl::IPCB_Primitive> first;
  OleCheck(iterator->FirstPCBObject(first));
  const bool result = static_cast<bool>(classlib::Supports<IPCB_EmbeddedBoard>(first.Get()));
  // Called explicitly so that a failure to destroy the iterator is reported, which the destructor
  // cannot do.
  iterator.Destroy();
  return result;
}

void FindZoomRect(const TCoordRect& FarRect, const TCoordRect& CloseRect, TCoordRect& ZoomRect) {
  // The temporary workspace reference lives until the call returns, which keeps the raw pointer
  // valid.
  FindZoomRect(rtl::GetWorkspace().Get(), FarRect, CloseRect, ZoomRect);
}

void FindZoomRect(rtl::IWorkspace* Workspace, const TCoordRect& FarRect, const TCoordRect& CloseRect,
                  TCoordRect& ZoomRect) {
  if (!Workspace) return;
  IPtr<rtl::IProject> project;
  OleCheck(Workspace->DM_FocusedProject(project));
  if (!project) return;
  int32_t precision = 0;
  OleCheck(Workspace->DM_NavigationZoomPrecision(precision));
  const double factor = (100.0 - precision) / 100.0;
  // Precision 100 gives exactly 0, so the comparison is reliable; the view is then CloseRect
  // without a margin.
  if (factor == 0) {
    ZoomRect = CloseRect;
    return;
  }
  // 64 bits throughout: a far rectangle as wide as the board grows beyond 32 bits.
  struct TRect64 {
    int64_t Left, Bottom, Right, Top;
  };
  const TRect64 far{FarRect.Left, FarRect.Bottom, FarRect.Right, FarRect.Top};
  const int64_t W = classlib::Round(factor * static_cast<double>(far.Right - far.Left));
  const int64_t H = classlib::Round(factor * static_cast<double>(far.Top - far.Bottom));
  // The close rectangle with a tenth of W or H added on each side. The clamps below keep this part
  // in view.
  const TRect64 z{CloseRect.Left - W / 10, CloseRect.Bottom - H / 10, CloseRect.Right + W / 10,
                  CloseRect.Top + H / 10};
  // Each edge is halved before adding, so two odd edges can lose a unit: 3 and 5 give 3.
  const int64_t cx = z.Left / 2 + z.Right / 2, cy = z.Top / 2 + z.Bottom / 2;
  const int64_t w = std::max(std::abs(z.Right - z.Left), W), h = std::max(std::abs(z.Bottom - z.Top), H);
  TRect64 n{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
  // The second test wins in both lambdas: where the far limit and the padded close rectangle
  // conflict, the view keeps the close rectangle and may reach outside the far one.
  auto raiseThenLower = [](int64_t& v, int64_t a, int64_t b) {
    if (v < a) v = a;
    if (v > b) v = b;
  };
  auto lowerThenRaise = [](int64_t& v, int64_t b, int64_t a) {
    if (v > b) v = b;
    if (v < a) v = a;
  };
  const bool inside = far.Left <= n.Left && n.Right <= far.Right && far.Bottom <= n.Bottom && n.Top <= far.Top;
  if (!inside) {
    // Moves the left edge in and rebuilds the right one from the width. Example: far 0 to 1000,
    // close 20 to 60, W 200 give a view of -60 to 140, which becomes 0 to 200.
    if (n.Left < far.Left) {
      raiseThenLower(n.Left, far.Left, z.Left);
      n.Right = n.Left + w;
      lowerThenRaise(n.Right, far.Right, z.Right);
    }
    // Tests the values the left step may just have moved, so it has to come after it.
    if (n.Right > far.Right) {
      lowerThenRaise(n.Right, far.Right, z.Right);
      n.Left = n.Right - w;
      raiseThenLower(n.Left, far.Left, z.Left);
    }
    if (n.Bottom < far.Bottom) {
      raiseThenLower(n.Bottom, far.Bottom, z.Bottom);
      n.Top = n.Bottom + h;
      lowerThenRaise(n.Top, far.Top, z.Top);
    }
    if (n.Top > far.Top) {
      lowerThenRaise(n.Top, far.Top, z.Top);
      n.Bottom = n.Top - h;
      raiseThenLower(n.Bottom, far.Bottom, z.Bottom);
    }
  }
  // All four edges are checked before the assignment, so a range error leaves ZoomRect unchanged.
  const TCoordRect result{CheckedCoord(n.Left), CheckedCoord(n.Bottom), CheckedCoord(n.Right), CheckedCoord(n.Top)};
  ZoomRect = result;
}

// ---------------------------------------------------------------- fonts

namespace {

// fontconfig's entry points, bound at the first font query: only board outputs ask for fonts.
#define QUILL_FONTCONFIG_ENTRIES(X) \
  X(FcFontList) X(FcFontSetDestroy) X(FcObjectSetBuild) X(FcObjectSetDestroy) \
  X(FcPatternAddString) X(FcPatternCreate) X(FcPatternDestroy) X(FcPatternGetString)

QUILL_LATE_LIBRARY(TFontconfig, Fontconfig, QUILL_FONTCONFIG_SONAME, QUILL_FONTCONFIG_ENTRIES)

struct TPatternDeleter {
  // Released through the same late-bound table that created the object; unique_ptr skips the
  // deleter for a null pointer.
  void operator()(FcPattern* p) const { Fontconfig().FcPatternDestroy(p); }
};
struct TObjectSetDeleter {
  void operator()(FcObjectSet* s) const { Fontconfig().FcObjectSetDestroy(s); }
};
struct TFontSetDeleter {
  void operator()(FcFontSet* s) const { Fontconfig().FcFontSetDestroy(s); }
};

// The face names of the TrueType fonts of the family (every family when empty), in fontconfig's order.
std::vector<std::string> TrueTypeFaces(const std::string& Family) {
  const TFontconfig& fc = Fontconfig();
  std::vector<std::string> names;
  std::unique_ptr<FcPattern, TPatternDeleter> pattern(fc.FcPatternCreate());
  if (!pattern) return names;
  // A pattern without properties matches every font, so an empty family simply adds nothing.
  if (!Family.empty())
    fc.FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
  // FcFontList fills in only the properties named here, so whatever the loop reads must be listed.
  // The null pointer ends the argument list.
  std::unique_ptr<FcObjectSet, TObjectSetDeleter> objects(fc.FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr));
  std::unique_ptr<FcFontSet, TFontSetDeleter> fonts(fc.FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) return names;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* format = nullptr;
    FcChar8* family = nullptr;
    if (fc.FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        std::string(reinterpret_cast<const char*>(format)) != "TrueType")
      continue;
    if (fc.FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
    // The string belongs to the font set, so it is copied into names before fonts is released.
    names.push_back(CutChars(reinterpret_cast<const char*>(family), 32));
  }
  return names;
}

}  // namespace

void EnumFontsW(uintptr_t, const std::string& AFontName, IPCB_WideStrings* Items) {
  if (!Items) return;
  for (const std::string& name : TrueTypeFaces(AFontName)) OleCheck(Items->Add(name));
}

void EnumFontsA(uintptr_t, const std::string& AFontName, classlib::TStrings* Items) {
  if (!Items) return;
  for (const std::string& name : TrueTypeFaces(AFontName)) Items->Add(name);
}

// Adds to whatever the list already holds and returns the total count, not the number added.
int32_t LoadFontNamesW(IPCB_WideStrings* Items) {
  if (!Items) return 0;
  OleCheck(Items->BeginUpdate());
  try {
    EnumFontsW(0, "", Items);
  } catch (...) {
    // The result is not checked here, so the first exception is the one that reaches the caller.
    Items->EndUpdate();
    throw;
  }
  OleCheck(Items->EndUpdate());
  int32_t count = 0;
  OleCheck(Items->GetCount(count));
  return count;
}

int32_t LoadFontNamesA(classlib::TStrings* Items) {
  if (!Items) return 0;
  Items->BeginUpdate();
  try {
    EnumFontsA(0, "", Items);
  } catch (...) {
    Items->EndUpdate();
    throw;
  }
  Items->EndUpdate();
  return Items->Count();
}

// Gives the first entry of a sorted list of matching TrueType families, or FontName itself when
// there is no server, no list or no match.
std::string GetLocalizedFontName(const std::string& FontName) {
  if (FontName.empty()) return FontName;
  IPtr<IPCB_ServerObjects> server = ServerObjects();
  if (!server) return FontName;
  IPtr<IPCB_WideStrings> list;
  OleCheck(server->CreatePCBWideStringList(list));
  if (!list) return FontName;
  // Both settings come before the filling, so that they apply as the names are added.
  OleCheck(list->SetSorted(true));
  OleCheck(list->SetIgnoreDuplicates(true));
  EnumFontsW(0, FontName, list.Get());
  int32_t count = 0;
  OleCheck(list->GetCount(count));
  std::string result = FontName;
  if (count > 0) OleCheck(list->Get(0, result));
  return result;
}

bool StringListCopy(IPCB_WideStrings* AWideStringList, classlib::TStrings* AAnsiStringList) {
  if (!AWideStringList || !AAnsiStringList) return true;
  int32_t count = 0;
  OleCheck(AWideStringList->GetCount(count));
  // Returns before Clear, so an empty source leaves the target's old entries in place.
  if (count == 0) return true;
  AAnsiStringList->Clear();
  for (int32_t i = 0; i < count; ++i) {
    std::string item;
    OleCheck(AWideStringList->Get(i, item));
    AAnsiStringList->Add(item);
  }
  return true;
}

}  // namespace design
