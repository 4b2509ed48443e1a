/*
 * Decides whether a filter may run on a document. The size limits are checked first, then the
 * enable expression is parsed and evaluated against facts gathered from the document. The result
 * is an empty string when the filter may run, else one sentence saying why not.
 */
#include "module/filter_availability.h"

#include "enable/enable_expression.h"

namespace qhost {

std::string FilterUnavailableReason(const PluginProperties& properties, const Document& doc) {
    const std::string image = ImageModeName(doc.mode, doc.depth()) + " image";
    // A limit of zero or less means no limit on that side. The message shows both limits even when
    // one of them is zero.
    if ((properties.maxColumns > 0 && doc.width() > properties.maxColumns) ||
        (properties.maxRows > 0 && doc.height() > properties.maxRows))
        return "the filter takes images of at most " + std::to_string(properties.maxColumns) +
               " x " + std::to_string(properties.maxRows) + " pixels";
    // Without an expression, any document within the size limits is accepted.
    if (properties.enableExpression.empty()) return "";
    ParsedEnableExpression parsed = EnableExpression::Parse(properties.enableExpression);
    if (!parsed) return "the filter's enable expression is malformed: " + parsed.error;
    DocumentFacts facts;
    facts.imageMode = doc.mode;
    facts.depth = doc.depth();
    facts.width = doc.width();
    facts.height = doc.height();
    facts.channels = doc.planes();
    facts.hasSelection = doc.selection.has_value();
    facts.hasTransparency = doc.image.alphaChannels > 0;
    EnableDecision decision = parsed.expression->Evaluate(facts);
    if (!decision) return "the filter's enable expression cannot be evaluated: " + decision.error;
    if (!*decision.available)
        return "the filter is not available for a " + image + " (" +
               std::to_string(doc.depth()) + " bits per channel)";
    return "";
}

}  // namespace qhost
