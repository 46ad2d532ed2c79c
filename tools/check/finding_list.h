// Every kind of finding that velmora-check reports, one row each:
//
//   FINDING(code, severity, fields, "sentence")
//
// code      the kind's stable name: the JSON's and the CSV's "code", never reused
// severity  DAMAGE (the status becomes 1), WARNING (worth a look, no damage by itself)
//           or NOTE (worth knowing)
// fields    the kind's own values, each F(type, name): INT a plain number, NUM a running
//           line number (printed "%08d"), DELIVERY a delivery by its place from 1 (printed
//           with its folder), TEXT UTF-8 text, LIST UTF-8 text of items separated by
//           ", " (the text report names the first few and counts the rest), HOST text of
//           the host's code page (printed quoted, its Polish letters decoded)
// sentence  the text report's sentence: {name} is a field's value, {a~b} the range from
//           field a to field b ("X", or "X to Y"), {line} and {column} the finding's place
//
// The rows are expanded, with FINDING and F defined differently each time, into the
// kinds' enumeration, their typed field records, the table of codes, severities, field
// names and sentences (tools/check/findings.h), and so into the text, JSON and CSV
// reports. docs/file-format.md's code table lists the same rows.
// No include guard: the file is meant to be expanded more than once.

// --- A data line that does not read (its file and line; the column where it goes wrong)
FINDING(recordType, DAMAGE, , "does not begin with the record type \"R   \"")
FINDING(lineShort, DAMAGE, F(INT, length) F(INT, shortest),
        "is {length} characters long, the shortest line of this file has {shortest}")
FINDING(lineShortForDate, DAMAGE, F(INT, length) F(TEXT, date) F(INT, shortest),
        "is {length} characters long, a line dated {date} has at least {shortest}")
FINDING(lineTooLong, DAMAGE, F(INT, length) F(INT, limit),
        "is {length} characters long; no line of the module is longer than {limit}: not read")
FINDING(badDate, DAMAGE, F(TEXT, field) F(HOST, value), "{field} {value} is not a date YYYYMMDD")
FINDING(badNumber, DAMAGE, F(TEXT, field) F(HOST, value), "{field} {value} is not a number")
FINDING(badLineNumber, DAMAGE, F(HOST, value), "line number {value} is not 8 digits")
FINDING(badSign, DAMAGE, F(HOST, value), "sign {value} is neither + nor -")
FINDING(signMismatch, DAMAGE, F(HOST, sign) F(HOST, quantity),
        "sign {sign} does not match the quantity {quantity}")
FINDING(yearColumn, DAMAGE, F(HOST, value) F(HOST, expected),
        "year column {value} is not {expected}, the year of the line's date")
FINDING(eanColumn, DAMAGE, F(INT, found),
        "the document number and EAN columns do not line up ({found} characters between the date and the "
        "sign, 55 expected)")
FINDING(jbaColumn, DAMAGE, F(INT, found),
        "the JBA number column does not fit ({found} characters between the line number and the date, 11 "
        "to 20 expected)")
FINDING(leadingZero, DAMAGE, F(TEXT, field) F(HOST, value),
        "{field} {value} is widened with a leading zero, which the module never prints")
FINDING(bareCr, DAMAGE, , "a CR inside the line at column {column}: two lines joined into one, or one broken")
FINDING(inventoryDateChanges, DAMAGE, F(TEXT, date) F(TEXT, first),
        "date {date} differs from the {first} of the lines before")
FINDING(eanOnlyFails, DAMAGE, F(HOST, ean), "EAN {ean} fails the EAN test, but EanOnly is set in Velmora.dat")
FINDING(jbaLines, DAMAGE, F(HOST, jbaNumber) F(HOST, first) F(INT, lines),
        "JBA number {jbaNumber} differs from the {first} of the lines before ({lines} line(s) in all)")

// --- A file's line ends and its END
FINDING(lfWithoutCr, DAMAGE, , "ends with LF without CR")
FINDING(allLf, DAMAGE, F(INT, lines),
        "every line end is LF without CR ({lines} of them): converted on the way, as by a text-mode "
        "transfer; the lines are read as they are")
FINDING(endNotLast, DAMAGE, , "END is not the last line")
FINDING(endLineEnd, WARNING, ,
        "END is followed by a line end: the data is complete, but the module ends the file with the bytes "
        "E N D")
FINDING(emptyFile, DAMAGE, , "the file is empty: END missing")
FINDING(endMissing, DAMAGE, F(INT, after), "END missing: the file ends after the line end of line {after}")
FINDING(endMissingAfterLine, DAMAGE, , "has no line end, and END is missing after it")
FINDING(endJoined, DAMAGE, , "END follows it without a line end between them")

// --- A file's code page (one finding per file, at the first place that shows it)
FINDING(byteOrderMark, DAMAGE, ,
        "begins with a UTF-8 byte-order mark: the file was converted from the host's code page (Mazovia) on "
        "its way")
FINDING(
    utf8Text, DAMAGE, F(INT, lines),
    "UTF-8 text at column {column}, in {lines} line(s) of the file: the file was converted from the host's "
    "code page (Mazovia) on its way")
FINDING(
    windows1250Text, DAMAGE, F(INT, lines),
    "Polish letters of Windows-1250 at column {column}, in {lines} line(s) of the file, not of the host's "
    "code page (Mazovia): the file was converted on its way")

// --- A file's running numbers
FINDING(numberRepeat, DAMAGE, F(NUM, number) F(INT, previousLine),
        "number {number} repeats the number of line {previousLine}")
FINDING(numberGap, DAMAGE, F(NUM, number) F(NUM, previous) F(NUM, missingFirst) F(NUM, missingLast),
        "number {number} follows {previous}: {missingFirst~missingLast} missing")
FINDING(numbersBack, DAMAGE, F(NUM, number) F(NUM, previous),
        "number {number} follows {previous}: the numbers go back")
FINDING(firstNumber, NOTE, F(NUM, first) F(NUM, counter) F(TEXT, confirm),
        "the first number, {first}, continues from {counter}, the counter of an earlier run, which {confirm}")
FINDING(eanFails, NOTE, F(INT, lines) F(TEXT, eanOnly) F(TEXT, list),
        "{lines} line(s) with an EAN that fails the EAN test ({eanOnly}): line {list}")

// --- Velmora.dat and its counters
FINDING(optionsShort, DAMAGE, F(INT, bytes) F(INT, size),
        "the file has {bytes} bytes, the options record {size}: its counters and EanOnly are not known")
FINDING(optionsLonger, NOTE, F(INT, bytes) F(INT, size),
        "the file has {bytes} bytes: the options record is its first {size}, as the module reads it")
FINDING(counterDiffers, DAMAGE, F(NUM, last) F(TEXT, counter) F(NUM, value),
        "last number {last} differs from {counter} {value} in Velmora.dat")
FINDING(counterNoLines, NOTE, F(TEXT, counter) F(NUM, value),
        "no data line to compare with {counter} {value} in Velmora.dat")
FINDING(counterUnknown, NOTE, F(TEXT, counter),
        "last number not compared with {counter} (Velmora.dat does not hold it)")

// --- A delivery as a whole
FINDING(unreadable, DAMAGE, F(TEXT, reason), "cannot be read: {reason}")
FINDING(noOptions, NOTE, F(LIST, deliveries),
        "no Velmora.dat in {deliveries}: the last numbers are not compared with its counters")
FINDING(noSales, NOTE, , "no SALES.TXT: an inventory-only delivery")
FINDING(noInventory, NOTE, , "no INVENTORY.TXT: a sales-only delivery")
FINDING(
    jbaFiles, DAMAGE, F(HOST, salesJbaNumber) F(HOST, inventoryJbaNumber),
    "the JBA number {salesJbaNumber} of SALES.TXT differs from the {inventoryJbaNumber} of INVENTORY.TXT: "
    "two shops' files mixed up")

// --- Across the deliveries
FINDING(
    gap, DAMAGE,
    F(DELIVERY, later) F(NUM, laterFirst) F(DELIVERY, earlier) F(NUM, earlierLast) F(NUM, missingFirst)
        F(NUM, missingLast),
    "{later} begins at {laterFirst}, {earlier} ended at {earlierLast}: {missingFirst~missingLast} missing")
FINDING(repeat, DAMAGE,
        F(DELIVERY, later) F(NUM, laterFirst) F(DELIVERY, earlier) F(NUM, earlierLast) F(NUM, repeatedFirst)
            F(NUM, repeatedLast) F(INT, repeated) F(LIST, numbers),
        "{later} begins at {laterFirst}, {earlier} ended at {earlierLast}: {numbers} used twice")
FINDING(resent, DAMAGE,
        F(DELIVERY, earlier) F(DELIVERY, later) F(HOST, jbaNumber) F(TEXT, date) F(TEXT, document)
            F(INT, earlierFirstLine) F(INT, earlierLastLine) F(NUM, earlierFirstNumber)
                F(NUM, earlierLastNumber) F(INT, laterFirstLine) F(INT, laterLastLine)
                    F(NUM, laterFirstNumber) F(NUM, laterLastNumber),
        "document {document} of {date} of {earlier}, line {earlierFirstLine~earlierLastLine}, number "
        "{earlierFirstNumber~earlierLastNumber}, sent again in {later}, line {laterFirstLine~laterLastLine}, "
        "number {laterFirstNumber~laterLastNumber}")
FINDING(outOfOrder, WARNING, F(DELIVERY, later) F(DELIVERY, earlier) F(TEXT, numbers),
        "{later} was sent before {earlier}: {numbers}; the deliveries are not given in the order they were "
        "sent")
FINDING(periodOverlap, WARNING,
        F(DELIVERY, earlier) F(TEXT, earlierFirstDate) F(TEXT, earlierLastDate) F(DELIVERY, later)
            F(TEXT, laterFirstDate) F(TEXT, laterLastDate),
        "the periods overlap: {earlier} {earlierFirstDate} to {earlierLastDate}, {later} {laterFirstDate} to "
        "{laterLastDate}")
FINDING(inventoryDate, WARNING,
        F(DELIVERY, later) F(TEXT, laterDate) F(DELIVERY, earlier) F(TEXT, earlierDate),
        "{later} is dated {laterDate}, not after {earlier}, dated {earlierDate}")
FINDING(jbaNumber, DAMAGE,
        F(DELIVERY, earlier) F(HOST, earlierJbaNumber) F(DELIVERY, later) F(HOST, laterJbaNumber),
        "the JBA number changes from {earlierJbaNumber} in {earlier} to {laterJbaNumber} in {later}: another "
        "shop's delivery")
FINDING(leftOut, NOTE, , "cannot be read: left out of the comparisons")
FINDING(accepted, NOTE, F(TEXT, code) F(TEXT, what) F(TEXT, acceptance),
        "{what}: announced by the shop ({acceptance})")
