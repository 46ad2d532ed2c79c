// The simulated host's control interface: every function that TARNOK.DLL exports by
// name, one row each, grouped by the header that declares it. The build writes the
// export list of TARNOK.DLL (tarnok.def) from these rows and the host entry list:
// hostsim/CMakeLists.txt reads every line that starts with TARNOK_CONTROL(. A row
// whose function is not defined stops the link; a function without a row is not
// exported.

// tarnok_control.h: the call record, exports, boxes, interface version, profile, menu
TARNOK_CONTROL(TarnokReset)
TARNOK_CONTROL(TarnokCallCount)
TARNOK_CONTROL(TarnokCallAt)
TARNOK_CONTROL(TarnokSetRecordOnly)
TARNOK_CONTROL(TarnokHideExport)
TARNOK_CONTROL(TarnokRestoreExport)
TARNOK_CONTROL(TarnokScriptAnswers)
TARNOK_CONTROL(TarnokDropAnswers)
TARNOK_CONTROL(TarnokBoxCount)
TARNOK_CONTROL(TarnokBoxAt)
TARNOK_CONTROL(TarnokSetInterfaceVersion)
TARNOK_CONTROL(TarnokSetUnattended)
TARNOK_CONTROL(TarnokSetProfileFile)
TARNOK_CONTROL(TarnokProfileRead)
TARNOK_CONTROL(TarnokProfileWrite)
TARNOK_CONTROL(TarnokSetProfileResultUpperBits)
TARNOK_CONTROL(TarnokMenuCount)
TARNOK_CONTROL(TarnokMenuTitle)
TARNOK_CONTROL(TarnokMenuChoose)
TARNOK_CONTROL(TarnokSetRecording)

// tarnok_control_bench.h: benchmarks
TARNOK_CONTROL(TarnokInstallSyntheticData)
TARNOK_CONTROL(TarnokTableAskedAt)
TARNOK_CONTROL(TarnokTableAskedAtProcessorTime)
TARNOK_CONTROL(TarnokThreadProcessorTime)
TARNOK_CONTROL(TarnokSetTableAskedHook)

// tarnok_control_dialog.h: the dialog engine
TARNOK_CONTROL(TarnokDialogReset)
TARNOK_CONTROL(TarnokScriptDialog)
TARNOK_CONTROL(TarnokDialogLastRun)
TARNOK_CONTROL(TarnokDialogScreen)
TARNOK_CONTROL(TarnokDialogFaultCount)
TARNOK_CONTROL(TarnokDialogFaultAt)

// tarnok_control_files.h: file faults
TARNOK_CONTROL(TarnokFailOpenAt)
TARNOK_CONTROL(TarnokShortWriteAt)
TARNOK_CONTROL(TarnokFailCloseAt)
TARNOK_CONTROL(TarnokFailPrintFAt)
TARNOK_CONTROL(TarnokLoseWritesAt)
TARNOK_CONTROL(TarnokShortWriteOfAt)
TARNOK_CONTROL(TarnokFailCloseOfAt)
TARNOK_CONTROL(TarnokFailPrintFOfAt)
TARNOK_CONTROL(TarnokClearFileFaults)
TARNOK_CONTROL(TarnokClosedFileNameAt)
TARNOK_CONTROL(TarnokFileFaultReport)
TARNOK_CONTROL(TarnokSetPrintFAnswer)

// tarnok_control_random.h: random tables
TARNOK_CONTROL(TarnokInstallRandomHostData)
TARNOK_CONTROL(TarnokRandomRecord)
TARNOK_CONTROL(TarnokRandomLinesOfKey)

// tarnok_control_tables.h: tables and dates
TARNOK_CONTROL(TarnokLoadHostData)
TARNOK_CONTROL(TarnokResetTables)
TARNOK_CONTROL(TarnokSetTableRecordSize)
TARNOK_CONTROL(TarnokSetTableMissing)
TARNOK_CONTROL(TarnokFailCursorOpenAt)
TARNOK_CONTROL(TarnokCursorNextZeroAt)
TARNOK_CONTROL(TarnokCurrentWarehouse)
TARNOK_CONTROL(TarnokCurrentWarehouseIntact)
TARNOK_CONTROL(TarnokSetCurrentWarehouse)
TARNOK_CONTROL(TarnokSetToday)

// tarnok_control_throw.h: host exceptions and the process's end
TARNOK_CONTROL(TarnokThrowAt)
TARNOK_CONTROL(TarnokEndProcessAt)
TARNOK_CONTROL(TarnokLastRunEnd)
TARNOK_CONTROL(TarnokLiveObjects)
