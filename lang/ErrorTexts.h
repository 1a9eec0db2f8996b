// The texts of the errors that readers and writers report (block 125000), with their English
// wording. The readers build their English from it; the English library is made from it at
// build time; other languages translate it in their 125000.rc. %0%, %1%... stand for the values.
#pragma once

#include <cstdint>

namespace tervane::ids {

// clang-format off
#define TERVANE_ERROR_TEXTS(X) \
    X(kMsgBlock, 125000, "Text %0% is missing.") \
    X(kMsgAtLine, 125001, "%0% (line %1%) in %2%") \
    X(kMsgAtByte, 125002, "%0% (byte %1%) in %2%") \
    X(kMsgNotANumber, 125003, "Not a number: \"%0%\"") \
    X(kMsgOutOfRange, 125004, "Number out of range: \"%0%\"") \
    X(kMsgEndInsidePoint, 125005, "Unexpected end of file inside point %0%") \
    X(kMsgNotRegularFifo, 125006, "Not a regular file (a FIFO): %0%") \
    X(kMsgNotRegularCharDevice, 125007, "Not a regular file (a character device): %0%") \
    X(kMsgNotRegularBlockDevice, 125008, "Not a regular file (a block device): %0%") \
    X(kMsgNotRegularSocket, 125009, "Not a regular file (a socket): %0%") \
    X(kMsgNotRegularOther, 125010, "Not a regular file (not a file): %0%") \
    X(kMsgNoPointInA, 125011, "No point found in %0%: is it a %1% file?") \
    X(kMsgNoPointInAn, 125012, "No point found in %0%: is it an %1% file?") \
    X(kMsgOutOfMemory, 125013, "Out of memory") \
    X(kMsgBinaryData, 125014, "Binary data, not text: \"%0%\"") \
    X(kMsgPointsMissing, 125015, "The point set holds %0% points but coordinates for only %1%; nothing written to %2%") \
    X(kMsgNoReader, 125016, "No reader for this file's extension: %0%") \
    X(kMsgNoWriter, 125017, "No writer for this file's extension: %0%") \
    X(kMsgReaderUnavailable, 125018, "Reading this format is not available in this build: %0%") \
    X(kMsgWriterUnavailable, 125019, "Writing this format is not available in this build: %0%") \
    X(kMsgLineTooLong, 125020, "Line %0% is longer than %1% bytes in %2%") \
    X(kMsgCadlEmpty, 125021, "The file is empty: no declaration line") \
    X(kMsgNotAPoint, 125022, "Not a point: \"%0%\"") \
    X(kMsgCsvHeaderTooWide, 125023, "The header names %0% columns; a CSV scan file holds at most %1%") \
    X(kMsgColumnTwice, 125024, "The header names the column \"%0%\" twice") \
    X(kMsgCsvHeaderSomeDirection, 125025, "The header names some of x, y, z, i, j and k, not all") \
    X(kMsgCsvHeaderSomePoint, 125026, "The header names some of x, y and z, not all") \
    X(kMsgCsvDecimalCommas, 125027, "The line holds %0% values, numbers with decimal commas, it seems; a CSV scan file holds x,y,z with decimal points on each line") \
    X(kMsgCountOfFile, 125028, "The line holds %0% values; the lines of this file hold %1%") \
    X(kMsgCsvCountOfFileDirections, 125029, "The line holds %0% values; the lines of this file hold %1% (x,y,z,i,j,k)") \
    X(kMsgCsvCountDecided, 125030, "The line holds %0% values; a CSV scan file holds x,y,z on each line") \
    X(kMsgCsvCount, 125031, "The line holds %0% values; a CSV scan file holds x,y,z (or x,y,z,i,j,k) on each line") \
    X(kMsgCsvNotSemicolons, 125032, "The line separates its values otherwise than with \";\", as the lines before it do") \
    X(kMsgCsvSemicolons, 125033, "The line separates its values with \";\", the lines before it otherwise") \
    X(kMsgDxfMinsertCount, 125034, "A MINSERT count out of range: \"%0%\"") \
    X(kMsgDxfBinary, 125035, "Binary DXF files are not read") \
    X(kMsgDxfNotAGroupCode, 125036, "Not a group code: \"%0%\"") \
    X(kMsgDxfNoValue, 125037, "Unexpected end of file: no value after the group code") \
    X(kMsgDxfNoPoint, 125038, "No POINT entities in model space in %0%") \
    X(kMsgDxfPointOutOfRange, 125039, "A point out of range") \
    X(kMsgDxfUndefinedBlock, 125040, "INSERT of a block that is not defined: \"%0%\"") \
    X(kMsgDxfNestedBlocks, 125041, "Blocks nested more than %0% deep: a block that inserts itself, \"%1%\"") \
    X(kMsgDxfTooManyInserted, 125042, "The block references place more than %0% points") \
    X(kMsgDxfInsertWithoutBlock, 125043, "INSERT without its block name") \
    X(kMsgDxfPointWithoutXY, 125044, "POINT without its X or Y") \
    X(kMsgDxfUnknownUnit, 125045, "A drawing unit ($INSUNITS) the reader does not know: %0%") \
    X(kMsgDxfLateUnits, 125046, "The drawing's units ($INSUNITS) after its entities") \
    X(kMsgIgesCompressed, 125047, "Compressed and binary IGES files are not read") \
    X(kMsgIgesNotALine, 125048, "Not a line of an IGES file: \"%0%\"") \
    X(kMsgIgesRecordTooLong, 125049, "Parameter record longer than %0% bytes") \
    X(kMsgIgesShortPoint, 125050, "Point record with fewer than three coordinates") \
    X(kMsgIgesOnlyConstructionPoint, 125051, "No scan point in %0%: its %1% point is a construction point that other entities use, not measured points") \
    X(kMsgIgesOnlyConstructionPoints, 125052, "No scan point in %0%: its %1% points are construction points that other entities use, not measured points") \
    X(kMsgIgesAfterTerminate, 125053, "A line after the Terminate section") \
    X(kMsgIgesSectionOrder, 125054, "A line of section %0% after section %1%") \
    X(kMsgIgesDirectorySequence, 125055, "A Directory line whose sequence number is not a number") \
    X(kMsgIgesEntryType, 125056, "Directory entry %0% whose entity type is not a number") \
    X(kMsgIgesEntryParameter, 125057, "Directory entry %0% whose Parameter pointer is not a number") \
    X(kMsgIgesEntryMatrix, 125058, "Directory entry %0% whose transformation matrix is not a number") \
    X(kMsgIgesParameterPointer, 125059, "A Parameter line whose Directory pointer is not a number") \
    X(kMsgIgesParameterSequence, 125060, "A Parameter line whose sequence number is not a number") \
    X(kMsgIgesParameterNoEntry, 125061, "A Parameter line of Directory entry %0%, which is no entry") \
    X(kMsgIgesParameterInside, 125062, "A Parameter line of Directory entry %0% inside the record of entry %1%") \
    X(kMsgIgesRecordStart, 125063, "The Parameter record of Directory entry %0% starts at Parameter line %1%, where its Directory entry says line %2%: the two sections disagree, as in a damaged or hand-edited file") \
    X(kMsgIgesTerminateCount, 125064, "The Terminate section counts %0% %1% lines, the file holds %2%") \
    X(kMsgIgesNoTerminate, 125065, "The file ends without its Terminate section: it was cut short") \
    X(kMsgIgesEntityMismatch, 125066, "Directory entry %0% is entity %1%, its Parameter record holds \"%2%\"") \
    X(kMsgIgesShortSubfigure, 125067, "A subfigure definition that lists fewer entities than it counts") \
    X(kMsgIgesNestedSubfigures, 125068, "Subfigures nested more than %0% deep: a definition that holds itself") \
    X(kMsgIgesNoDefinition, 125069, "A subfigure instance of Directory entry %0%, which is no definition") \
    X(kMsgIgesTooManyPlacements, 125070, "Subfigure instances nested into more than %0% placements") \
    X(kMsgIgesTooManyPlaced, 125071, "Subfigure instances that place more than %0% points") \
    X(kMsgIgesTooManyWritten, 125072, "An IGES file holds at most %0% points, not %1%; nothing written to %2%") \
    X(kMsgNccNoWord, 125073, "The first point has no %0% word") \
    X(kMsgPlyUnknownType, 125074, "Unknown property type \"%0%\" in the PLY header") \
    X(kMsgPlyNotPly, 125075, "Not a PLY file: its first line is not \"ply\"") \
    X(kMsgPlyUnknownFormat, 125076, "Unknown PLY format \"%0%\"") \
    X(kMsgPlyPropertyFirst, 125077, "A PLY property before any element") \
    X(kMsgPlyFiveWords, 125078, "A PLY property line of five words that is no list") \
    X(kMsgPlyFloatCount, 125079, "A PLY list counted by a float") \
    X(kMsgPlyNoFormat, 125080, "The PLY header has no format line") \
    X(kMsgPlyNotHeaderLine, 125081, "Not a PLY header line: \"%0%\"") \
    X(kMsgPlyNoEndHeader, 125082, "The PLY header ends without \"end_header\"") \
    X(kMsgPlyNoXyz, 125083, "The PLY vertex element has no x, y and z") \
    X(kMsgPlyNotOfType, 125084, "Not a value of the type %0%: \"%1%\"") \
    X(kMsgPlyFewerBytes, 125085, "The PLY header declares %0% %1% elements; the %2% bytes after it hold fewer") \
    X(kMsgPlyTooManyVertices, 125086, "The PLY file holds %0% vertices, more than a point set can number") \
    X(kMsgPlyNegativeCount, 125087, "A negative PLY list count in %0%") \
    X(kMsgEndInside, 125088, "Unexpected end of file inside %0%") \
    X(kMsgPlyMoreValues, 125089, "More values than the PLY header declares: \"%0%\"") \
    X(kMsgPlyMoreBytes, 125090, "More bytes than the PLY header declares") \
    X(kMsgInfiniteCoordinate, 125091, "Point %0% holds a coordinate that is no finite number, %1%; nothing written to %2%") \
    X(kMsgInfiniteDirection, 125092, "Point %0% holds a direction that is no finite number, %1%; nothing written to %2%") \
    X(kMsgStepEndsInStatement, 125093, "The file ends inside a statement, before its \";\"") \
    X(kMsgStepLongStatement, 125094, "A statement longer than %0% bytes") \
    X(kMsgStepNoEnd, 125095, "The STEP file ends without \"END-ISO-10303-21;\"") \
    X(kMsgStepNotStep, 125096, "Not a STEP file: it does not begin with \"ISO-10303-21;\"") \
    X(kMsgStepInstanceNumber, 125097, "An instance number out of range: %0%") \
    X(kMsgStepNotInstance, 125098, "Not an entity instance: \"%0%\"") \
    X(kMsgStepTooManyInstances, 125099, "More instances than the reader numbers") \
    X(kMsgStepTooManyPoints, 125100, "More points than a point set numbers") \
    X(kMsgStepDefinedTwice, 125101, "#%0% is defined twice") \
    X(kMsgStepNotReferenceAmong, 125102, "Not a reference: \"%0%\" among the items of %1%") \
    X(kMsgStepNotReferenceIn, 125103, "Not a reference: \"%0%\" in %1%") \
    X(kMsgStepLowerCase, 125104, "An entity name that is not upper case: \"%0%\"") \
    X(kMsgStepPointWithoutCoordinates, 125105, "A CARTESIAN_POINT without its coordinates: \"%0%\"") \
    X(kMsgStepWithoutMembers, 125106, "%0% without its list of members") \
    X(kMsgStepUndefinedReference, 125107, "A reference to #%0%, which the file does not define") \
    X(kMsgStepCycle, 125108, "A cycle of references through #%0%") \
    X(kMsgStepUnitChain, 125109, "A length unit converted from more than %0% others in turn") \
    X(kMsgStepUnknownUnit, 125110, "Not a length unit the reader knows: #%0%") \
    X(kMsgStepUnitWithoutMeasure, 125111, "A converted unit without its LENGTH_MEASURE_WITH_UNIT") \
    X(kMsgStepUnitFactor, 125112, "A converted unit whose factor is not a positive number: \"%0%\"") \
    X(kMsgStepUnitWithoutBase, 125113, "A converted unit without its base unit") \
    X(kMsgStepNotMetre, 125114, "A length unit that is not the metre") \
    X(kMsgStepUnknownPrefix, 125115, "An SI prefix the reader does not know: %0%") \
    X(kMsgStepContextWithoutUnit, 125116, "The representation context #%0% names no length unit") \
    X(kMsgStepListedAgain, 125117, "The representations place more than %0% points: a point set listed again and again") \
    X(kMsgStepSetVisits, 125118, "The representations list the members of point sets more than %0% times") \
    X(kMsgStepIsNo, 125119, "#%0% is no %1%") \
    X(kMsgStepWithoutAttributes, 125120, "%0% without its %1% attributes: \"%2%\"") \
    X(kMsgStepNotReference, 125121, "Not a reference: \"%0%\"") \
    X(kMsgStepIsNoRepresentation, 125122, "#%0% is no representation") \
    X(kMsgStepDirectionRatios, 125123, "A DIRECTION without its three ratios") \
    X(kMsgStepPlacementLocation, 125124, "An AXIS2_PLACEMENT_3D whose location is no CARTESIAN_POINT") \
    X(kMsgStepPlacementAxis, 125125, "An AXIS2_PLACEMENT_3D whose axis has no length") \
    X(kMsgStepPlacementReference, 125126, "An AXIS2_PLACEMENT_3D whose reference direction lies along its axis") \
    X(kMsgStepUnknownTransformation, 125127, "A transformation the reader does not know: \"%0%\"") \
    X(kMsgStepNestedAssemblies, 125128, "Assemblies nested more than %0% deep: an assembly that holds itself") \
    X(kMsgStepPartPlacedTooOften, 125129, "The assemblies place a part more than %0% times") \
    X(kMsgStepAssembliesTooManyPoints, 125130, "The assemblies place more than %0% points") \
    X(kMsgStepOutOfRangeInUnits, 125131, "Number out of range in the units wanted") \
    X(kMsgStepOnlyDrawingSet, 125132, "No point set in the STEP model of %0%: its %1% point set is a drawing's (a two-dimensional sheet, a draughting model or a presentation), not the model's") \
    X(kMsgStepOnlyDrawingSets, 125133, "No point set in the STEP model of %0%: its %1% point sets are a drawing's (a two-dimensional sheet, a draughting model or a presentation), not the model's") \
    X(kMsgStepNoPointSet, 125134, "No point set in the STEP model of %0%: no GEOMETRIC_CURVE_SET or GEOMETRIC_SET of CARTESIAN_POINTs placed in a representation") \
    X(kMsgXyzHeaderSomeDirection, 125135, "The header names some of x, y, z, nx, ny and nz, not all") \
    X(kMsgXyzHeaderNoPoint, 125136, "The header names no x, y and z columns") \
    X(kMsgXyzSeparator, 125137, "The line separates its values otherwise than the lines before it") \
    X(kMsgMoreThanCountOfFile, 125138, "The line holds more than %0% values; the lines of this file hold %1%") \
    X(kMsgXyzCount, 125139, "The line holds %0% values; a point cloud's line holds x y z, then maybe more values") \
    X(kMsgXyzMoreThanCount, 125140, "The line holds more than %0% values; a point cloud's line holds x y z, then maybe more values") \
    X(kMsgXyzNoDirection, 125141, "Values 4 to 6 of the line are no direction (their length is %0%); a first line of column names (x y z nx ny nz, or x y z r g b) says what they are") \
    X(kMsgXyzDeclaredCount, 125142, "The first line says the file holds %0% points; it holds %1%") \
    X(kMsgInfiniteValue, 125143, "Point %0% holds a value that is no finite number; nothing written to %1%") \
    X(kMsgProbeRadius, 125144, "The probe radius the host reports is no length: \"%0%\"; nothing written to %1%") \
    X(kMsgBusy, 125145, "Another program is writing this file now: %0%")
// clang-format on

#define TERVANE_ERROR_TEXT_CONSTANT(name, id, english) inline constexpr int32_t name = id;
// The list takes the name of a macro and applies it to each row, so the same rows can be expanded
// into different code. Here a row such as X(kMsgNotANumber, 125003, ...) becomes the constant
// kMsgNotANumber with the value 125003, and its English is dropped. A repeated name fails to
// compile, but a repeated number does not, so a new row needs a number of its own. Each row but
// the last ends in a backslash: a row added after kMsgBusy needs one put behind kMsgBusy first. A
// "//" comment between the rows would swallow the rest of the list.
TERVANE_ERROR_TEXTS(TERVANE_ERROR_TEXT_CONSTANT)
#undef TERVANE_ERROR_TEXT_CONSTANT

// Every identifier above with its English, for the readers and for checks of the libraries.
struct ErrorTextEntry {
    // The second column of the row, equal to the constant of the same row because both come from
    // one expansion source. The rows run from 125000 to 125145 in order and without a gap, so at
    // present entry n holds 125000 + n: entry 20 is 125020, kMsgLineTooLong. Nothing in this
    // header enforces that, so a row left out or moved would break code that counts on it;
    // comparing this field holds in either case.
    int32_t id;
    const char* english;
};
// Turns a row into one braced initializer, for example {125013, "Out of memory"}, and leaves the
// name unused. The comma belongs to the expansion because the list itself puts only blanks between
// its rows; the one left after the last row is allowed in an array initializer. Commas inside the
// English do no harm, as a string literal is a single macro argument.
#define TERVANE_ERROR_TEXT_ENTRY(name, id, english) {id, english},
// The size comes from the number of rows, 146 now, so a new row in the list appears here with no
// other change. There is no closing empty entry: a loop has to use the bounds of the array, as a
// range-based for does. Being inline and constexpr, it is one object shared by the sources that
// include this header and can be checked at compile time. Some wordings come in pairs, as with
// kMsgNoPointInA and kMsgNoPointInAn, or kMsgIgesOnlyConstructionPoint and its plural: the article
// or the number changes the sentence around the value, so whoever reports the error has to choose
// the row.
inline constexpr ErrorTextEntry kErrorTexts[] = {TERVANE_ERROR_TEXTS(TERVANE_ERROR_TEXT_ENTRY)};
#undef TERVANE_ERROR_TEXT_ENTRY

}  // namespace tervane::ids
