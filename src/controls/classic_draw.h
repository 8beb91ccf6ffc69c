#pragma once
// The classic look's frames, drawn in system colours: edges, push buttons and check boxes.

#include "controls/canvas.h"

namespace controls {

enum TEdgeKind { ekRaisedOuter, ekRaisedInner, ekSunkenOuter, ekSunkenInner };

// One ring of an edge on the rectangle's border; soft edges use the brighter highlight.
void DrawEdgeRing(TCanvas& canvas, const TRect& rect, TEdgeKind kind, bool soft = false);
// A sunken client edge (two rings); answers the rectangle inside it.
TRect DrawSunkenEdge(TCanvas& canvas, const TRect& rect);
// A push button face; answers the content rectangle inside its frame.
TRect DrawClassicButton(TCanvas& canvas, const TRect& rect, bool pushed, bool hot = false);
void DrawClassicCheckBox(TCanvas& canvas, const TRect& rect, bool checked, bool grayed, bool inactive, bool pushed);
// A scroll-bar arrow button: a push-button face (flat frame when pushed) with a filled triangle pointing up,
// down, left or right; an inactive arrow is grey over a white emboss.
enum TScrollArrowDirection { sadUp, sadDown, sadLeft, sadRight };
void DrawClassicScrollArrow(TCanvas& canvas, const TRect& rect, TScrollArrowDirection direction, bool pushed,
                            bool inactive);

}  // namespace controls
