#include "host/outputs/layer_stack_pages.h"

#include <QPainter>

#include "design/forms/output_dialogs.h"
#include "host/outputs/layer_stack_report.h"

namespace outputs {

using namespace design;

bool TLayerStackRenderer::PreProcessJob() {
  if (!TPageRenderer::PreProcessJob()) return false;
  TOutputGenerator* g = OutputSettings ? OutputSettings->OutputGenerator() : nullptr;
  DocumentLines.assign(Documents.size(), {});
  for (int32_t d = 0; d < static_cast<int32_t>(Documents.size()); ++d) {
    if (g) {
      g->DocumentPath = GetDocumentByIndex(d);
      g->CreateAndLoadPCB();
      if (g->Board) DocumentLines[static_cast<size_t>(d)] = LayerStackLines(*g->Board);
    }
    const auto lines = static_cast<int32_t>(DocumentLines[static_cast<size_t>(d)].size()) - 1;
    Layout[static_cast<size_t>(d)].SetColumnsRows(1, std::max<int32_t>(1, (lines + cLinesPerPage - 1) / cLinesPerPage));
  }
  return true;
}

void TLayerStackRenderer::RenderPage(TGeneratedPage* Page, int32_t, int32_t Row, int32_t DocumentIndex, int32_t,
                                     int32_t PageNumber, int32_t TotalPages) {
  auto* picture = dynamic_cast<design_forms::TPictureMetafile*>(Page->Metafile());
  if (!picture || !picture->Canvas()) return;
  QPainter& p = *picture->Canvas();
  const int width = SizeSet() ? MetafileWidth() : 794;
  const int height = SizeSet() ? MetafileHeight() : 1123;
  const auto& lines = DocumentLines[static_cast<size_t>(DocumentIndex)];
  // Rows count from the bottom of the drawing, so the top rows (the report's first lines) print first.
  const int32_t rows = Layout[static_cast<size_t>(DocumentIndex)].Rows();
  const int32_t first = 1 + (rows - 1 - Row) * cLinesPerPage;
  p.fillRect(0, 0, width, height, Qt::white);
  p.setPen(Qt::black);
  QFont font = p.font();
  font.setPixelSize(18);
  p.setFont(font);
  p.drawText(40, 50, QString::fromStdString(lines.empty() ? std::string() : lines[0]));
  font.setPixelSize(14);
  p.setFont(font);
  p.drawText(QRect(40, height - 50, width - 80, 30), Qt::AlignRight,
             QString("Page %1 of %2").arg(PageNumber).arg(TotalPages));
  const int band = (height - 160) / cLinesPerPage;
  for (int32_t i = 0; i < cLinesPerPage && first + i < static_cast<int32_t>(lines.size()); ++i) {
    const std::string& line = lines[static_cast<size_t>(first + i)];
    const QRect r(40, 80 + i * band, width - 80, band - 8);
    // A copper layer's line starts with its position from 1; other layers with 0; pairs with "Pair".
    QColor fill(235, 235, 235);
    if (line.rfind("Pair ", 0) == 0) fill = QColor(200, 215, 245);
    else if (!line.empty() && line[0] != '0') fill = QColor(230, 150, 60);
    p.fillRect(r, fill);
    p.drawRect(r);
    p.drawText(r.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromStdString(line));
  }
}

void AddLayerStackPages(TOutputGenerator& Generator) {
  Generator.PageRendererFactory = [](TOutputSettings* S, const std::string& D, const TPrintBlocks& B,
                                     TPageList* P) -> std::unique_ptr<TPageRenderer> {
    return std::make_unique<TLayerStackRenderer>(S, D, B, P);
  };
}

}  // namespace outputs
