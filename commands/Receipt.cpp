#include "Receipt.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

#include "StringRes.h"
#include "TextIds.h"

namespace tervane {
namespace {

constexpr double kLargestMillimetres = 50'000;  // 50 m
constexpr double kSmallestMillimetres = 0.001;  // 1 µm

QString Number(double value, int digits = 9) {
    return QString::number(value, 'g', digits);
}

QString Triple(const std::array<double, 3>& v) {
    return u'(' + Number(v[0]) + QStringLiteral(", ") + Number(v[1]) + QStringLiteral(", ") +
           Number(v[2]) + u')';
}

QJsonArray JsonTriple(const std::array<double, 3>& v) {
    return QJsonArray{v[0], v[1], v[2]};
}

std::array<double, 3> Size(const PointBox& box) {
    return {box.max[0] - box.min[0], box.max[1] - box.min[1], box.max[2] - box.min[2]};
}

double OutputMillimetres(const Receipt& receipt) {
    return receipt.inches ? 25.4 : 1;
}

}  // namespace

bool Receipt::UnitsSuspect() const {
    if (!summary.box) {
        return false;
    }
    const double across = summary.box->Across() * OutputMillimetres(*this);
    return across > kLargestMillimetres || (across > 0 && across < kSmallestMillimetres);
}

QString UnitSymbol(double millimetres) {
    static const struct {
        double millimetres;
        const char16_t* symbol;
    } kUnits[] = {{1, u"mm"},     {25.4, u"in"},  {10, u"cm"},  {1000, u"m"},
                  {0.001, u"µm"}, {304.8, u"ft"}, {1e6, u"km"}, {0.0254, u"mil"},
                  {914.4, u"yd"}, {1e-6, u"nm"},  {100, u"dm"}, {1609344, u"mi"}};
    for (const auto& unit : kUnits) {
        if (millimetres == unit.millimetres) {
            return QString::fromUtf16(unit.symbol);
        }
    }
    return Number(millimetres) + QStringLiteral(" mm");
}

QString ReceiptText(const Receipt& receipt) {
    QStringList lines;
    for (const ReceiptSource& source : receipt.sources) {
        const QString units =
            FormatResString(source.stated ? ids::kReceiptUnitsStated : ids::kReceiptUnitsChosen,
                            {UnitSymbol(source.millimetres)});
        lines << FormatResString(ids::kReceiptRead,
                                 {QString::number(source.points), source.file, units});
    }
    const QString outputUnits = UnitSymbol(OutputMillimetres(receipt));
    if (receipt.output.isEmpty()) {
        lines << FormatResString(ids::kReceiptSent,
                                 {QString::number(receipt.delivered),
                                  QString::number(receipt.summary.count), outputUnits});
    } else {
        lines << FormatResString(ids::kReceiptWritten,
                                 {QString::number(receipt.delivered), receipt.output, outputUnits});
    }
    const PointSummary& summary = receipt.summary;
    if (!summary.box) {
        lines << GetResString(ids::kReceiptNoPoints);
        return lines.join(u'\n');
    }
    lines << FormatResString(ids::kReceiptBox,
                             {outputUnits, Triple(summary.box->min), Triple(summary.box->max),
                              Triple(Size(*summary.box))});
    lines << FormatResString(summary.changeIsBound ? ids::kReceiptChangeBound : ids::kReceiptChange,
                             {Number(summary.largestChange, 3), outputUnits});
    if (receipt.UnitsSuspect()) {
        lines << FormatResString(ids::kReceiptUnitsSuspect,
                                 {Number(summary.box->Across(), 6), outputUnits});
    }
    return lines.join(u'\n');
}

QJsonObject ReceiptObject(const Receipt& receipt) {
    QJsonArray sources;
    for (const ReceiptSource& source : receipt.sources) {
        sources.append(QJsonObject{{QStringLiteral("file"), source.file},
                                   {QStringLiteral("format"), source.format},
                                   {QStringLiteral("units"), UnitSymbol(source.millimetres)},
                                   {QStringLiteral("millimetresPerUnit"), source.millimetres},
                                   {QStringLiteral("unitsStated"), source.stated},
                                   {QStringLiteral("points"), source.points}});
    }
    const PointSummary& summary = receipt.summary;
    QJsonObject output{{QStringLiteral("units"), UnitSymbol(OutputMillimetres(receipt))},
                       {QStringLiteral("points"), receipt.delivered}};
    if (receipt.output.isEmpty()) {
        output.insert(QStringLiteral("host"), receipt.outputFormat);
        output.insert(QStringLiteral("pointsRead"), summary.count);
    } else {
        output.insert(QStringLiteral("file"), receipt.output);
        output.insert(QStringLiteral("format"), receipt.outputFormat);
    }
    QJsonValue box;
    if (summary.box) {
        box = QJsonObject{{QStringLiteral("min"), JsonTriple(summary.box->min)},
                          {QStringLiteral("max"), JsonTriple(summary.box->max)},
                          {QStringLiteral("size"), JsonTriple(Size(*summary.box))}};
    }
    return QJsonObject{{QStringLiteral("command"), receipt.command},
                       {QStringLiteral("sources"), sources},
                       {QStringLiteral("output"), output},
                       {QStringLiteral("boundingBox"), box},
                       {QStringLiteral("largestChange"), summary.largestChange},
                       {QStringLiteral("largestChangeIsBound"), summary.changeIsBound},
                       {QStringLiteral("unitsSuspect"), receipt.UnitsSuspect()}};
}

QByteArray ReceiptJson(const Receipt& receipt) {
    return QJsonDocument(ReceiptObject(receipt)).toJson();
}

}  // namespace tervane
