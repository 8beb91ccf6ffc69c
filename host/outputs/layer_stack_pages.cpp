/*
 * Draws the layer-stack report of each board document as pages of up to eight lines under a
 * heading. The generator gets a factory that makes the renderer; PreProcessJob then loads each
 * board, keeps its report lines and sets how many rows of pages it needs, and RenderPage draws one
 * page out of those lines. PreProcessJob has to run first, since RenderPage indexes DocumentLines
 * and Layout without a check.
 */
#include "host/outputs/layer_stack_pages.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <cstring>

#include "design/forms/output_dialogs.h"
#include "host/outputs/layer_stack_report.h"

namespace outputs {

using namespace design;

bool TLayerStackRenderer::PreProcessJob() {
  // Layout must have an entry for each document once this call returns, as nothing below sizes it.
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

// Font has to be sized in pixels: for one sized in points pixelSize() is -1, which ends the loop
// after its first round.
TFittedHeading FitHeading(QFont Font, const std::string& Heading, int Width) {
  const bool ofBoard = Heading.rfind(cLayerStackHeading, 0) == 0;
  const QString lead = ofBoard ? QString(cLayerStackHeading) : QString();
  const QString path = QString::fromStdString(ofBoard ? Heading.substr(std::strlen(cLayerStackHeading)) : Heading);
  const QStringList parts = path.split('/');
  // the path without its first Cut parts
  const auto shortened = [&](qsizetype Cut) {
    return Cut == 0 ? path : QString::fromUtf8("\u2026/") + parts.mid(Cut).join('/');
  };
  TFittedHeading fitted;
  // Each round starts again from the full path and cuts folders while the file name remains:
  // "a/b/four.qbd", "…/b/four.qbd", "…/four.qbd". The size drops by a pixel only when the shortest
  // form is still too wide.
  for (;; Font.setPixelSize(Font.pixelSize() - 1)) {
    const QFontMetrics metrics(Font);
    qsizetype cut = 0;
    fitted.Text = lead + shortened(cut);
    while (metrics.horizontalAdvance(fitted.Text) > Width && cut + 1 < parts.size())
      fitted.Text = lead + shortened(++cut);
    if (metrics.horizontalAdvance(fitted.Text) <= Width || Font.pixelSize() <= cSmallestHeading) break;
  }
  fitted.PixelSize = Font.pixelSize();
  return fitted;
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
  const QRect heading(40, 20, width - 80, 38);
  const TFittedHeading fitted = FitHeading(font, lines.empty() ? std::string() : lines[0], heading.width());
  font.setPixelSize(fitted.PixelSize);
  p.setFont(font);
  // at the smallest size a name still too wide wraps
  p.drawText(heading, Qt::AlignLeft | Qt::AlignBottom | Qt::TextWrapAnywhere, fitted.Text);
  font.setPixelSize(14);
  p.setFont(font);
  p.drawText(QRect(40, height - 50, width - 80, 30), Qt::AlignRight,
             QString("Page %1 of %2").arg(PageNumber).arg(TotalPages));
  // At height 1123 a band is 963 / 8 = 120, so the last tile ends at 80 + 7 * 120 + 112 = 1032,
  // above the page number at 1073.
  const int band = (height - 160) / cLinesPerPage;
  for (int32_t i = 0; i < cLinesPerPage && first + i < static_cast<int32_t>(lines.size()); ++i) {
    const std::string& line = lines[static_cast<size_t>(first + i)];
    const QRect r(40, 80 + i * band, width - 80, band - 8);
    // Layers of the stack in copper's colour, drill pairs in blue.
    const QColor fill = line.rfind(cDrillPair, 0) == 0 ? QColor(200, 215, 245) : QColor(230, 150, 60);
    p.fillRect(r, fill);
    p.drawRect(r);
    const QRect inner = r.adjusted(10, 0, -10, 0);
    p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(QString::fromStdString(line), Qt::ElideRight, inner.width()));
  }
}

void AddLayerStackPages(TOutputGenerator& Generator) {
  // The lambda captures nothing, so it does not depend on how long Generator lives.
  Generator.PageRendererFactory = [](TOutputSettings* S, const std::string& D, const TPrintBlocks& B,
                                     TPageList* P) -> std::unique_ptr<TPageRenderer> {
    return std::make_unique<TLayerStackRenderer>(S, D, B, P);
  };
}

}  // namespace outputs
