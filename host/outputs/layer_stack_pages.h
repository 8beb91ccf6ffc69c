#pragma once
// The layer-stack report on paper: every board document of the project (kind "PCB") printed as one column
// of tiles, each tile a page of the report's lines drawn as the stack (copper, other layers, pairs).

#include <QFont>
#include <QString>
#include <string>
#include <vector>

#include "design/output_generator.h"

namespace outputs {

class TLayerStackRenderer : public design::TPageRenderer {
 public:
  using design::TPageRenderer::TPageRenderer;
  // Lines of the report on one page, below its first line, which heads every page.
  static constexpr int32_t cLinesPerPage = 8;

  std::string ReturnDocumentKind() override { return "PCB"; }
  bool PreProcessJob() override;
  void RenderPage(design::TGeneratedPage* Page, int32_t Column, int32_t Row, int32_t DocumentIndex,
                  int32_t PageSetIndex, int32_t PageNumber, int32_t TotalPages) override;

  // The report's lines of each document, read once the job starts.
  std::vector<std::vector<std::string>> DocumentLines;
};

// A page's heading as it fits Width in Font: when it is too wide, the folders of the board's path give way
// to an ellipsis, the outermost first ("Layer stack of \u2026/boards/four.qbd"); the board's name is never
// cut: when even "\u2026/name" is too wide, the font grows smaller, down to cSmallestHeading pixels.
struct TFittedHeading {
  QString Text;
  int PixelSize = 0;
};
constexpr int cSmallestHeading = 8;
TFittedHeading FitHeading(QFont Font, const std::string& Heading, int Width);

// Gives the report's generator its page renderer.
void AddLayerStackPages(design::TOutputGenerator& Generator);

}  // namespace outputs
