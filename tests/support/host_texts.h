// The module's messages as the host receives them: Mazovia bytes (the missing-entry
// box: Windows-1250, as the platform shows it), written out here once for all tests,
// independently of the module's own copies.
#pragma once

#include <string>
#include <vector>

namespace texts {

// The module's name as it gives it at the handshake, and its menu title.
inline const std::string kDisplayName = "Raport Velmora";
inline const std::string kMenuTitle = "Raport ~V~elmora";

// "STOP!!!": the handshake's refusals.
inline const std::string kRefusalCaption = "STOP!!!";
// "Moduł "Raport Velmora" i program występują w różnych wersjach! ... MODUŁ NIE
// ZOSTANIE ZAŁADOWANY!!!"
inline const std::string kVersionMessage =
    std::string("Modu\x92") + " \"Raport Velmora\" i program wyst\x91" + "puj\x86" + " w r\xA2\xA7" +
    "nych wersjach!\n\nZosta\x92" + " zakualizowany tylko program albo tylko modu\x92" +
    ",\na nie oba jednocze\x9E" + "nie! Aby naprawi\x8D" + " t\x91" + " sytuacj\x91" +
    "\nzainstaluj aktualizacj\x91" + " programu wraz z modu\x92" + "em \"Raport Velmora\".\n\nMODU\x9C" +
    " NIE ZOSTANIE ZA\x9C" + "ADOWANY!!!\n";
// "Rozmiary rekordów niektórych tabel nie zgadzają się między programem a wtyczką
// "Raport Velmora": ... Moduł wtyczki FILE NIE zostanie załadowany!", with one tab-stop
// line per table that differs ("Tspr\t1268\t1270").
inline std::string MismatchReport(const std::vector<std::string>& lines, const std::string& fileName) {
    std::string text = std::string("Rozmiary rekord\xA2") + "w niekt\xA2" + "rych tabel nie zgadzaj\x86" +
                       " si\x91" + "\nmi\x91" + "dzy programem a wtyczk\x86" +
                       " \"Raport Velmora\":\n\n\x01tl18l33\x01TABELA\tWE WTYCZCE\tW PROGRAMIE\n";
    for (const std::string& line : lines) text += "\x01tp25p40\x01" + line + "\n";
    return text + "\nModu\x92" + " wtyczki \x02" + fileName + "\x01\nNIE zostanie za\x92" + "adowany!";
}

// "Zainstalowano wtyczkę do programu:\nRaport Velmora": the install notice's form.
inline const std::string kInstallNotice = "Zainstalowano wtyczk\x91 do programu:\nRaport Velmora";

// The missing-entry box, in Windows-1250. "POWAŻNY BŁĄD WTYCZKI"
inline const std::string kMissingEntryCaption =
    "POWA\xAFNY B\xA3\xA5"
    "D WTYCZKI";
// "brak wpisu  52028 \n": the line that names the missing entry.
inline std::string MissingEntryLine(const std::string& entry) { return "brak wpisu  " + entry + " \n"; }
// "Wywołano z wtyczki  Raport Velmora ."
inline const std::string kMissingEntryCaller =
    "Wywo\xB3"
    "ano z wtyczki  Raport Velmora .";
// The whole box for an entry of the module at `path`: "W module  PATH \nbrak wpisu
// ENTRY \nWywołano z wtyczki  Raport Velmora .\n\nBłąd ten można zignorować lecz dalsza
// praca\nprogramu w tych warunkach może być niebezpieczna.\n\nKonieczna jest
// aktualizacja programu!"
inline std::string MissingEntryText(const std::string& path, const std::string& entry) {
    return "W module  " + path + " \n" + MissingEntryLine(entry) + kMissingEntryCaller +
           "\n\nB\xB3\xB9"
           "d ten mo\xBF"
           "na zignorowa\xE6"
           " lecz dalsza praca\nprogramu w tych warunkach mo\xBF"
           "e by\xE6"
           " niebezpieczna.\n\nKonieczna jest aktualizacja programu!";
}

// "UWAGA": the options file's notices and the week question.
inline const std::string kNoticeCaption = "UWAGA";
// "Błąd podczas czytania opcji raportu!\n Niektóre opcje zostaną zresetowane!"
inline const std::string kReadNotice = std::string("B\x92\x86") +
                                       "d podczas czytania opcji raportu!\n Niekt\xA2" +
                                       "re opcje zostan\x86" + " zresetowane!";
// "Nie można otworzyc pliku z opcjami raportu!\n Niektóre opcje nie zostaną zapisane!"
inline const std::string kSaveNotice = std::string("Nie mo\xA7") +
                                       "na otworzyc pliku z opcjami raportu!\n Niekt\xA2" +
                                       "re opcje nie zostan\x86" + " zapisane!";
// "Od ostatniego importu nie minął jeszcze tydzień! ... Czy chcesz kontynuować?"
inline const std::string kWeekQuestion =
    std::string("Od ostatniego importu nie min\x86\x92") + " jeszcze tydzie\xA4" + "!\nJe\x9E" +
    "li zostan\x86" + " wys\x92" + "ane dane ju\xA7" + " raz wysy\x92" +
    "ane uszkodzeniu ulegnie licznik pozycji z dokument\xA2" + "w!\n\nCzy chcesz kontynuowa\x8D" + "?";

// "Błąd": the writers' messages.
inline const std::string kErrorCaption = std::string("B\x92\x86") + "d";
// "Błąd operacji dyskowej-WczytajWskaznikiDoPamieci!\nOperacja niekompletna!"
inline const std::string kTableMissing =
    std::string("B\x92\x86") + "d operacji dyskowej-WczytajWskaznikiDoPamieci!\nOperacja niekompletna!";
// "Błąd zapisu pliku VELMORA\SALES.TXT!\nOperacja niekompletna!"
inline const std::string kSalesWriteFailed =
    std::string("B\x92\x86") + "d zapisu pliku VELMORA\\SALES.TXT!\nOperacja niekompletna!";
// "Błąd zapisu pliku VELMORA\INVENTORY.TXT!\nOperacja niekompletna!"
inline const std::string kInventoryWriteFailed =
    std::string("B\x92\x86") + "d zapisu pliku VELMORA\\INVENTORY.TXT!\nOperacja niekompletna!";
// "Plik VELMORA\SALES.TXT z przerwanego raportu jest kompletny (kończy się END).\n
// Jego pozycje 119-123 zostały teraz policzone: numeracja biegnie dalej.": a finished
// file of an interrupted run, counted by the next run (caption "UWAGA").
inline std::string PreviousFileCounted(const std::string& fileName, long long first, long long last) {
    return "Plik " + fileName + " z przerwanego raportu jest kompletny (ko\xA4" + "czy si\x91" +
           " END).\n Jego pozycje " + std::to_string(first) + "-" + std::to_string(last) + " zosta\x92" +
           "y teraz policzone: numeracja biegnie dalej.";
}

}  // namespace texts
