// Every kind of finding that velmora-check reports, one row each:
//
//   FINDING(code, severity, fields, "sentence", "Polish sentence")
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
// Polish    the same sentence in Polish (UTF-8, as escapes, the text in a comment above),
//           with the same fields; the text report's with --lang pl
//
// The rows are expanded, with FINDING and F defined differently each time, into the
// kinds' enumeration, their typed field records, the table of codes, severities, field
// names and sentences (tools/check/findings.h), and so into the text, JSON and CSV
// reports. docs/file-format.md's code table lists the same rows.
// No include guard: the file is meant to be expanded more than once.

// --- A data line that does not read (its file and line; the column where it goes wrong)
FINDING(recordType, DAMAGE, , "does not begin with the record type \"R   \"",
        /* nie zaczyna się od typu rekordu "R   " */
        "nie zaczyna si\xC4\x99 od typu rekordu \"R   \"")
FINDING(lineShort, DAMAGE, F(INT, length) F(INT, shortest),
        "is {length} characters long, the shortest line of this file has {shortest}",
        /* ma {length} znaków, najkrótszy wiersz tego pliku ma {shortest} */
        "ma {length} znak\xC3\xB3w, najkr\xC3\xB3tszy wiersz tego pliku ma {shortest}")
FINDING(lineShortForDate, DAMAGE, F(INT, length) F(TEXT, date) F(INT, shortest),
        "is {length} characters long, a line dated {date} has at least {shortest}",
        /* ma {length} znaków, wiersz z datą {date} ma co najmniej {shortest} */
        "ma {length} znak\xC3\xB3w, wiersz z dat\xC4\x85 {date} ma co najmniej {shortest}")
FINDING(lineTooLong, DAMAGE, F(INT, length) F(INT, limit),
        "is {length} characters long; no line of the module is longer than {limit}: not read",
        /* ma {length} znaków; żaden wiersz modułu nie jest dłuższy niż {limit}: nie odczytano */
        "ma {length} znak\xC3\xB3w; \xC5\xBC"
        "aden wiersz modu\xC5\x82u nie jest d\xC5\x82u\xC5\xBCszy ni\xC5\xBC {limit}: nie odczytano")
FINDING(badDate, DAMAGE, F(TEXT, field) F(HOST, value), "{field} {value} is not a date YYYYMMDD",
        /* {field} {value} nie jest datą RRRRMMDD */
        "{field} {value} nie jest dat\xC4\x85 RRRRMMDD")
FINDING(badNumber, DAMAGE, F(TEXT, field) F(HOST, value), "{field} {value} is not a number",
        /* {field} {value} nie jest liczbą */
        "{field} {value} nie jest liczb\xC4\x85")
FINDING(badLineNumber, DAMAGE, F(HOST, value), "line number {value} is not 8 digits",
        /* numer wiersza {value} nie ma 8 cyfr */
        "numer wiersza {value} nie ma 8 cyfr")
FINDING(badSign, DAMAGE, F(HOST, value), "sign {value} is neither + nor -",
        /* znak {value} nie jest ani +, ani - */
        "znak {value} nie jest ani +, ani -")
FINDING(signMismatch, DAMAGE, F(HOST, sign) F(HOST, quantity),
        "sign {sign} does not match the quantity {quantity}",
        /* znak {sign} nie pasuje do ilości {quantity} */
        "znak {sign} nie pasuje do ilo\xC5\x9B"
        "ci {quantity}")
FINDING(yearColumn, DAMAGE, F(HOST, value) F(HOST, expected),
        "year column {value} is not {expected}, the year of the line's date",
        /* kolumna roku {value} to nie {expected}, rok daty wiersza */
        "kolumna roku {value} to nie {expected}, rok daty wiersza")
FINDING(
    eanColumn, DAMAGE, F(INT, found),
    "the document number and EAN columns do not line up ({found} characters between the date and the "
    "sign, 55 expected)",
    /* kolumny numeru dokumentu i EAN są przesunięte ({found} znaków między datą a znakiem, powinno być 55) */
    "kolumny numeru dokumentu i EAN s\xC4\x85 przesuni\xC4\x99te ({found} znak\xC3\xB3w mi\xC4\x99"
    "dzy dat\xC4\x85 a znakiem, powinno by\xC4\x87 55)")
FINDING(jbaColumn, DAMAGE, F(INT, found),
        "the JBA number column does not fit ({found} characters between the line number and the date, 11 "
        "to 20 expected)",
        /* kolumna numeru JBA się nie mieści ({found} znaków między numerem wiersza a datą, powinno być od 11
           do 20) */
        "kolumna numeru JBA si\xC4\x99 nie mie\xC5\x9B"
        "ci ({found} znak\xC3\xB3w mi\xC4\x99"
        "dzy numerem wiersza a dat\xC4\x85, powinno by\xC4\x87 od 11 do 20)")
FINDING(leadingZero, DAMAGE, F(TEXT, field) F(HOST, value),
        "{field} {value} is widened with a leading zero, which the module never prints",
        /* {field} {value} poszerzono zerem na początku, którego moduł nigdy nie pisze */
        "{field} {value} poszerzono zerem na pocz\xC4\x85tku, kt\xC3\xB3rego modu\xC5\x82 nigdy nie pisze")
FINDING(bareCr, DAMAGE, , "a CR inside the line at column {column}: two lines joined into one, or one broken",
        /* znak CR wewnątrz wiersza w kolumnie {column}: dwa wiersze połączone w jeden albo jeden przerwany */
        "znak CR wewn\xC4\x85trz wiersza w kolumnie {column}: dwa wiersze po\xC5\x82\xC4\x85"
        "czone w jeden albo jeden przerwany")
FINDING(inventoryDateChanges, DAMAGE, F(TEXT, date) F(TEXT, first),
        "date {date} differs from the {first} of the lines before",
        /* data {date} różni się od daty {first} wcześniejszych wierszy */
        "data {date} r\xC3\xB3\xC5\xBCni si\xC4\x99 od daty {first} wcze\xC5\x9Bniejszych wierszy")
FINDING(eanOnlyFails, DAMAGE, F(HOST, ean), "EAN {ean} fails the EAN test, but EanOnly is set in Velmora.dat",
        /* EAN {ean} nie przechodzi testu EAN, a w Velmora.dat ustawiono EanOnly */
        "EAN {ean} nie przechodzi testu EAN, a w Velmora.dat ustawiono EanOnly")
FINDING(
    jbaLines, DAMAGE, F(HOST, jbaNumber) F(HOST, first) F(INT, lines),
    "JBA number {jbaNumber} differs from the {first} of the lines before ({lines} line(s) in all)",
    /* numer JBA {jbaNumber} różni się od numeru {first} wcześniejszych wierszy (wierszy łącznie: {lines}) */
    "numer JBA {jbaNumber} r\xC3\xB3\xC5\xBCni si\xC4\x99 od numeru {first} wcze\xC5\x9Bniejszych wierszy "
    "(wierszy \xC5\x82\xC4\x85"
    "cznie: {lines})")

// --- A file's line ends and its END
FINDING(lfWithoutCr, DAMAGE, , "ends with LF without CR",
        /* kończy się znakiem LF bez CR */
        "ko\xC5\x84"
        "czy si\xC4\x99 znakiem LF bez CR")
FINDING(allLf, DAMAGE, F(INT, lines),
        "every line end is LF without CR ({lines} of them): converted on the way, as by a text-mode "
        "transfer; the lines are read as they are",
        /* każdy koniec wiersza to LF bez CR (razem {lines}): plik przekształcono po drodze, jak przy
           przesyłaniu w trybie tekstowym; wiersze odczytano tak, jak są */
        "ka\xC5\xBC"
        "dy koniec wiersza to LF bez CR (razem {lines}): plik przekszta\xC5\x82"
        "cono po drodze, jak przy przesy\xC5\x82"
        "aniu w trybie tekstowym; wiersze odczytano tak, jak s\xC4\x85")
FINDING(endNotLast, DAMAGE, , "END is not the last line",
        /* END nie jest ostatnim wierszem */
        "END nie jest ostatnim wierszem")
FINDING(endLineEnd, WARNING, ,
        "END is followed by a line end: the data is complete, but the module ends the file with the bytes "
        "E N D",
        /* po END jest koniec wiersza: dane są kompletne, ale moduł kończy plik bajtami E N D */
        "po END jest koniec wiersza: dane s\xC4\x85 kompletne, ale modu\xC5\x82 ko\xC5\x84"
        "czy plik bajtami E N D")
FINDING(emptyFile, DAMAGE, , "the file is empty: END missing",
        /* plik jest pusty: brak END */
        "plik jest pusty: brak END")
FINDING(endMissing, DAMAGE, F(INT, after), "END missing: the file ends after the line end of line {after}",
        /* brak END: plik kończy się po końcu wiersza {after} */
        "brak END: plik ko\xC5\x84"
        "czy si\xC4\x99 po ko\xC5\x84"
        "cu wiersza {after}")
FINDING(endMissingAfterLine, DAMAGE, , "has no line end, and END is missing after it",
        /* nie ma końca wiersza, a po nim brak END */
        "nie ma ko\xC5\x84"
        "ca wiersza, a po nim brak END")
FINDING(endJoined, DAMAGE, , "END follows it without a line end between them",
        /* END następuje po nim bez końca wiersza */
        "END nast\xC4\x99puje po nim bez ko\xC5\x84"
        "ca wiersza")

// --- A file's code page (one finding per file, at the first place that shows it)
FINDING(byteOrderMark, DAMAGE, ,
        "begins with a UTF-8 byte-order mark: the file was converted from the host's code page (Mazovia) on "
        "its way",
        /* zaczyna się od znacznika kolejności bajtów UTF-8: plik przekształcono po drodze ze strony kodowej
           programu (Mazovia) */
        "zaczyna si\xC4\x99 od znacznika kolejno\xC5\x9B"
        "ci bajt\xC3\xB3w UTF-8: plik przekszta\xC5\x82"
        "cono po drodze ze strony kodowej programu (Mazovia)")
FINDING(
    utf8Text, DAMAGE, F(INT, lines),
    "UTF-8 text at column {column}, in {lines} line(s) of the file: the file was converted from the host's "
    "code page (Mazovia) on its way",
    /* tekst UTF-8 w kolumnie {column}, w wierszach pliku: {lines}; plik przekształcono po drodze ze strony
       kodowej programu (Mazovia) */
    "tekst UTF-8 w kolumnie {column}, w wierszach pliku: {lines}; plik przekszta\xC5\x82"
    "cono po drodze ze strony kodowej programu (Mazovia)")
FINDING(
    windows1250Text, DAMAGE, F(INT, lines),
    "Polish letters of Windows-1250 at column {column}, in {lines} line(s) of the file, not of the host's "
    "code page (Mazovia): the file was converted on its way",
    /* polskie litery Windows-1250 w kolumnie {column}, w wierszach pliku: {lines}, a nie ze strony kodowej
       programu (Mazovia): plik przekształcono po drodze */
    "polskie litery Windows-1250 w kolumnie {column}, w wierszach pliku: {lines}, a nie ze strony kodowej "
    "programu (Mazovia): plik przekszta\xC5\x82"
    "cono po drodze")

// --- A file's running numbers
FINDING(numberRepeat, DAMAGE, F(NUM, number) F(INT, previousLine),
        "number {number} repeats the number of line {previousLine}",
        /* numer {number} powtarza numer wiersza {previousLine} */
        "numer {number} powtarza numer wiersza {previousLine}")
FINDING(numberGap, DAMAGE, F(NUM, number) F(NUM, previous) F(NUM, missingFirst) F(NUM, missingLast),
        "number {number} follows {previous}: {missingFirst~missingLast} missing",
        /* numer {number} następuje po {previous}: brak {missingFirst~missingLast} */
        "numer {number} nast\xC4\x99puje po {previous}: brak {missingFirst~missingLast}")
FINDING(numbersBack, DAMAGE, F(NUM, number) F(NUM, previous),
        "number {number} follows {previous}: the numbers go back",
        /* numer {number} następuje po {previous}: numery się cofają */
        "numer {number} nast\xC4\x99puje po {previous}: numery si\xC4\x99 cofaj\xC4\x85")
FINDING(firstNumber, NOTE, F(NUM, first) F(NUM, counter) F(TEXT, confirm),
        "the first number, {first}, continues from {counter}, the counter of an earlier run, which {confirm}",
        /* pierwszy numer, {first}, kontynuuje licznik {counter} wcześniejszego przebiegu; {confirm} */
        "pierwszy numer, {first}, kontynuuje licznik {counter} wcze\xC5\x9Bniejszego przebiegu; {confirm}")
FINDING(eanFails, NOTE, F(INT, lines) F(TEXT, eanOnly) F(TEXT, list),
        "{lines} line(s) with an EAN that fails the EAN test ({eanOnly}): line {list}",
        /* wiersze z EAN, który nie przechodzi testu EAN ({eanOnly}): {lines}, wiersz {list} */
        "wiersze z EAN, kt\xC3\xB3ry nie przechodzi testu EAN ({eanOnly}): {lines}, wiersz {list}")

// --- Velmora.dat and its counters
FINDING(optionsShort, DAMAGE, F(INT, bytes) F(INT, size),
        "the file has {bytes} bytes, the options record {size}: its counters and EanOnly are not known",
        /* plik ma bajtów: {bytes}, rekord opcji: {size}; jego liczniki i EanOnly są nieznane */
        "plik ma bajt\xC3\xB3w: {bytes}, rekord opcji: {size}; jego liczniki i EanOnly s\xC4\x85 nieznane")
FINDING(optionsLonger, NOTE, F(INT, bytes) F(INT, size),
        "the file has {bytes} bytes: the options record is its first {size}, as the module reads it",
        /* plik ma bajtów: {bytes}; rekordem opcji jest pierwsze {size}, tak jak czyta go moduł */
        "plik ma bajt\xC3\xB3w: {bytes}; rekordem opcji jest pierwsze {size}, tak jak czyta go modu\xC5\x82")
FINDING(counterDiffers, DAMAGE, F(NUM, last) F(TEXT, counter) F(NUM, value),
        "last number {last} differs from {counter} {value} in Velmora.dat",
        /* ostatni numer {last} różni się od {counter} {value} w Velmora.dat */
        "ostatni numer {last} r\xC3\xB3\xC5\xBCni si\xC4\x99 od {counter} {value} w Velmora.dat")
FINDING(counterNoLines, NOTE, F(TEXT, counter) F(NUM, value),
        "no data line to compare with {counter} {value} in Velmora.dat",
        /* brak wiersza danych do porównania z {counter} {value} w Velmora.dat */
        "brak wiersza danych do por\xC3\xB3wnania z {counter} {value} w Velmora.dat")
FINDING(counterUnknown, NOTE, F(TEXT, counter),
        "last number not compared with {counter} (Velmora.dat does not hold it)",
        /* ostatniego numeru nie porównano z {counter} (Velmora.dat go nie zawiera) */
        "ostatniego numeru nie por\xC3\xB3wnano z {counter} (Velmora.dat go nie zawiera)")

// --- A delivery as a whole
FINDING(unreadable, DAMAGE, F(TEXT, reason), "cannot be read: {reason}",
        /* nie można odczytać: {reason} */
        "nie mo\xC5\xBCna odczyta\xC4\x87: {reason}")
FINDING(noOptions, NOTE, F(LIST, deliveries),
        "no Velmora.dat in {deliveries}: the last numbers are not compared with its counters",
        /* brak Velmora.dat: {deliveries}; ostatnich numerów nie porównano z jego licznikami */
        "brak Velmora.dat: {deliveries}; ostatnich numer\xC3\xB3w nie por\xC3\xB3wnano z jego licznikami")
FINDING(noSales, NOTE, , "no SALES.TXT: an inventory-only delivery",
        /* brak SALES.TXT: dostawa tylko ze stanami magazynowymi */
        "brak SALES.TXT: dostawa tylko ze stanami magazynowymi")
FINDING(noInventory, NOTE, , "no INVENTORY.TXT: a sales-only delivery",
        /* brak INVENTORY.TXT: dostawa tylko ze sprzedażą */
        "brak INVENTORY.TXT: dostawa tylko ze sprzeda\xC5\xBC\xC4\x85")
FINDING(
    jbaFiles, DAMAGE, F(HOST, salesJbaNumber) F(HOST, inventoryJbaNumber),
    "the JBA number {salesJbaNumber} of SALES.TXT differs from the {inventoryJbaNumber} of INVENTORY.TXT: "
    "two shops' files mixed up",
    /* numer JBA {salesJbaNumber} w SALES.TXT różni się od {inventoryJbaNumber} w INVENTORY.TXT: pomieszano
       pliki dwóch sklepów */
    "numer JBA {salesJbaNumber} w SALES.TXT r\xC3\xB3\xC5\xBCni si\xC4\x99 od {inventoryJbaNumber} w "
    "INVENTORY.TXT: pomieszano pliki dw\xC3\xB3"
    "ch sklep\xC3\xB3w")

// --- Across the deliveries
FINDING(
    gap, DAMAGE,
    F(DELIVERY, later) F(NUM, laterFirst) F(DELIVERY, earlier) F(NUM, earlierLast) F(NUM, missingFirst)
        F(NUM, missingLast),
    "{later} begins at {laterFirst}, {earlier} ended at {earlierLast}: {missingFirst~missingLast} missing",
    /* {later} zaczyna się od {laterFirst}, {earlier} skończyła się na {earlierLast}: brak
       {missingFirst~missingLast} */
    "{later} zaczyna si\xC4\x99 od {laterFirst}, {earlier} sko\xC5\x84"
    "czy\xC5\x82"
    "a si\xC4\x99 na {earlierLast}: brak {missingFirst~missingLast}")
FINDING(repeat, DAMAGE,
        F(DELIVERY, later) F(NUM, laterFirst) F(DELIVERY, earlier) F(NUM, earlierLast) F(NUM, repeatedFirst)
            F(NUM, repeatedLast) F(INT, repeated) F(LIST, numbers),
        "{later} begins at {laterFirst}, {earlier} ended at {earlierLast}: {numbers} used twice",
        /* {later} zaczyna się od {laterFirst}, {earlier} skończyła się na {earlierLast}: {numbers} użyte dwa
           razy */
        "{later} zaczyna si\xC4\x99 od {laterFirst}, {earlier} sko\xC5\x84"
        "czy\xC5\x82"
        "a si\xC4\x99 na {earlierLast}: {numbers} u\xC5\xBCyte dwa razy")
FINDING(resent, DAMAGE,
        F(DELIVERY, earlier) F(DELIVERY, later) F(HOST, jbaNumber) F(TEXT, date) F(TEXT, document)
            F(INT, earlierFirstLine) F(INT, earlierLastLine) F(NUM, earlierFirstNumber)
                F(NUM, earlierLastNumber) F(INT, laterFirstLine) F(INT, laterLastLine)
                    F(NUM, laterFirstNumber) F(NUM, laterLastNumber),
        "document {document} of {date} of {earlier}, line {earlierFirstLine~earlierLastLine}, number "
        "{earlierFirstNumber~earlierLastNumber}, sent again in {later}, line {laterFirstLine~laterLastLine}, "
        "number {laterFirstNumber~laterLastNumber}",
        /* dokument {document} z {date} wysłany ponownie: {earlier}, wiersz
           {earlierFirstLine~earlierLastLine}, numer {earlierFirstNumber~earlierLastNumber}; ponownie {later},
           wiersz {laterFirstLine~laterLastLine}, numer {laterFirstNumber~laterLastNumber} */
        "dokument {document} z {date} wys\xC5\x82"
        "any ponownie: {earlier}, wiersz {earlierFirstLine~earlierLastLine}, numer "
        "{earlierFirstNumber~earlierLastNumber}; ponownie {later}, wiersz {laterFirstLine~laterLastLine}, "
        "numer {laterFirstNumber~laterLastNumber}")
FINDING(outOfOrder, WARNING, F(DELIVERY, later) F(DELIVERY, earlier) F(TEXT, numbers),
        "{later} was sent before {earlier}: {numbers}; the deliveries are not given in the order they were "
        "sent",
        /* dostawy nie są podane w kolejności wysłania: {later} wysłano przed: {earlier}; {numbers} */
        "dostawy nie s\xC4\x85 podane w kolejno\xC5\x9B"
        "ci wys\xC5\x82"
        "ania: {later} wys\xC5\x82"
        "ano przed: {earlier}; {numbers}")
FINDING(periodOverlap, WARNING,
        F(DELIVERY, earlier) F(TEXT, earlierFirstDate) F(TEXT, earlierLastDate) F(DELIVERY, later)
            F(TEXT, laterFirstDate) F(TEXT, laterLastDate),
        "the periods overlap: {earlier} {earlierFirstDate} to {earlierLastDate}, {later} {laterFirstDate} to "
        "{laterLastDate}",
        /* okresy nakładają się: {earlier} {earlierFirstDate} do {earlierLastDate}, {later} {laterFirstDate}
           do {laterLastDate} */
        "okresy nak\xC5\x82"
        "adaj\xC4\x85 si\xC4\x99: {earlier} {earlierFirstDate} do {earlierLastDate}, {later} "
        "{laterFirstDate} do {laterLastDate}")
FINDING(inventoryDate, WARNING,
        F(DELIVERY, later) F(TEXT, laterDate) F(DELIVERY, earlier) F(TEXT, earlierDate),
        "{later} is dated {laterDate}, not after {earlier}, dated {earlierDate}",
        /* {later} ma datę {laterDate}, nie późniejszą niż {earlier} z datą {earlierDate} */
        "{later} ma dat\xC4\x99 {laterDate}, nie p\xC3\xB3\xC5\xBAniejsz\xC4\x85 ni\xC5\xBC {earlier} z "
        "dat\xC4\x85 {earlierDate}")
FINDING(jbaNumber, DAMAGE,
        F(DELIVERY, earlier) F(HOST, earlierJbaNumber) F(DELIVERY, later) F(HOST, laterJbaNumber),
        "the JBA number changes from {earlierJbaNumber} in {earlier} to {laterJbaNumber} in {later}: another "
        "shop's delivery",
        /* numer JBA zmienia się z {earlierJbaNumber} ({earlier}) na {laterJbaNumber} ({later}): dostawa
           innego sklepu */
        "numer JBA zmienia si\xC4\x99 z {earlierJbaNumber} ({earlier}) na {laterJbaNumber} ({later}): "
        "dostawa innego sklepu")
FINDING(leftOut, NOTE, , "cannot be read: left out of the comparisons",
        /* nie można odczytać: pominięto w porównaniach */
        "nie mo\xC5\xBCna odczyta\xC4\x87: pomini\xC4\x99to w por\xC3\xB3wnaniach")
FINDING(accepted, NOTE, F(TEXT, code) F(TEXT, what) F(TEXT, acceptance),
        "{what}: announced by the shop ({acceptance})",
        /* {what}: zapowiedziane przez sklep ({acceptance}) */
        "{what}: zapowiedziane przez sklep ({acceptance})")
