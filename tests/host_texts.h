// The module's messages as the host receives them: Mazovia bytes, written out here
// once for all tests, independently of the module's own copies.
#pragma once

#include <string>

namespace texts {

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

}  // namespace texts
