; What an install leaves behind and its uninstall takes away again: the folders the
; installer made on the way to the install folder, and the uninstaller's own temporary
; copy of itself.
!include "FileFunc.nsh"
!include "WordFunc.nsh"

!define CREATED_RECORD "CreatedFolder"
!define WAITED_SWITCH "/Waited"
!define SESSION_MANAGER "SYSTEM\CurrentControlSet\Control\Session Manager"

; The folders on the way to the install folder. The outermost one that is not there
; yet (the install makes it) goes into the Apps & Features entry, so that the uninstall
; takes it away again if it is empty by then; a folder the user had is never recorded.
; An install over an earlier one in the same folder keeps the earlier record.
Var CreatedFolder
!macro CreatedFolderFind
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $CreatedFolder SHCTX "${UNINSTALL_KEY}" "${CREATED_RECORD}"
  ${If} $R0 != $INSTDIR
    StrCpy $CreatedFolder ""
  ${EndIf}
  StrCpy $R0 $INSTDIR
  ${Do}
    ${GetParent} $R0 $R0
    ${If} $R0 == ""
    ${OrIf} ${FileExists} "$R0\*.*"
      ${Break}
    ${EndIf}
    StrCpy $CreatedFolder $R0
  ${Loop}
!macroend
!macro CreatedFolderRecord
  ${If} $CreatedFolder == ""
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" "${CREATED_RECORD}"
  ${Else}
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "${CREATED_RECORD}" $CreatedFolder
  ${EndIf}
!macroend

; Takes the folders the install made on the way to $INSTDIR away, from the innermost
; out, each only if it is empty, and none beyond the recorded one. Uses $R0 to $R2.
!macro CreatedFolderRemove
  ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" "${CREATED_RECORD}"
  StrLen $R2 $R1
  StrCpy $R0 $INSTDIR $R2
  ${If} $R1 != ""
  ${AndIf} $R0 == $R1
    StrCpy $R0 $INSTDIR
    ${Do}
      ${GetParent} $R0 $R0
      ClearErrors
      ${If} $R0 != ""
        RMDir $R0
      ${EndIf}
      ${If} $R0 == ""
      ${OrIf} ${Errors}
      ${OrIf} $R0 == $R1
        ${Break}
      ${EndIf}
    ${Loop}
  ${EndIf}
!macroend

; The uninstaller runs from a copy of itself in %TEMP% (~nsu*.tmp\Un.exe), so that it
; can delete the install folder, and asks the system to delete that copy at the next
; start, which the system grants administrators only; a running program cannot delete
; itself. So the copy starts itself again under cmd, which waits for that second run
; to end and then deletes the copy and its folder; the second run, which does the
; uninstall, takes the system's request back. Where cmd cannot be started, or the
; paths hold what cmd would read as its own syntax, the copy does the uninstall itself
; and is left as before. Call from un.onInit; uses $0 to $3.
!macro TemporaryCopyHandOver
  ${GetParent} $EXEDIR $0
  ${GetFileName} $EXEDIR $1
  StrCpy $1 $1 4
  ${GetParameters} $2
  ClearErrors
  ${GetOptions} $2 "${WAITED_SWITCH}" $3
  ${If} ${Errors}
  ${AndIf} $0 == $TEMP
  ${AndIf} $1 == "~nsu"
    ${StrFilter} "$EXEPATH$INSTDIR$2" "" "" "&|<>^%$\"" $3
    ${If} $3 == "$EXEPATH$INSTDIR$2"
      ; Started in $OUTDIR, which the program started would hold on to: %TEMP% instead.
      SetOutPath $TEMP
      ClearErrors
      ExecShell "open" "$SYSDIR\cmd.exe" '/d /c start "" /wait "$EXEPATH" $2 ${WAITED_SWITCH} _?=$INSTDIR& del "$EXEPATH" & rd "$EXEDIR"' SW_HIDE
      ${IfNot} ${Errors}
        Quit
      ${EndIf}
      SetOutPath $INSTDIR
    ${EndIf}
  ${EndIf}
!macroend

; The second run takes back the system's requests to delete the copy and its folder at
; the next start (PendingFileRenameOperations, pairs of names, each pair a name and
; its new name, empty to delete): cmd deletes them. Uses $0 to $9 and $R0 to $R3.
!macro TemporaryCopyForget
  ClearErrors
  ${GetParameters} $0
  ${GetOptions} $0 "${WAITED_SWITCH}" $1
  ${IfNot} ${Errors}
    ; HKEY_LOCAL_MACHINE (a sign-extended handle), KEY_QUERY_VALUE | KEY_SET_VALUE.
    System::Call 'advapi32::RegOpenKeyExW(p -2147483646, w "${SESSION_MANAGER}", i 0, i 3, *p 0 r0) i .r1'
    ${If} $1 = 0
      System::Call 'advapi32::RegQueryValueExW(p r0, w "PendingFileRenameOperations", p 0, \
          *i 0 r2, p 0, *i 0 r3) i .r1'
      ; REG_MULTI_SZ; the buffers, zeroed, have room for final nulls the value may lack.
      ${If} $1 = 0
      ${AndIf} $2 = 7
        IntOp $2 $3 + 4
        System::Alloc $2
        Pop $4
        System::Alloc $2
        Pop $5
        System::Call 'advapi32::RegQueryValueExW(p r0, w "PendingFileRenameOperations", p 0, \
            p 0, p r4, *i r3 r3) i .r1'
        IntPtrOp $6 $4 + $3
        StrCpy $7 $4
        StrCpy $8 $5
        ${Do}
          ${If} $1 <> 0
          ${OrIf} $7 P>= $6
            ${Break}
          ${EndIf}
          System::Call 'kernel32::lstrlenW(p r7) i .r9'
          ${If} $9 = 0
            ${Break}
          ${EndIf}
          System::Call 'kernel32::lstrcpynW(w .R0, p r7, i ${NSIS_MAX_STRLEN})'
          IntOp $9 $9 + 1
          IntOp $9 $9 * 2
          IntPtrOp $R1 $7 + $9
          System::Call 'kernel32::lstrlenW(p R1) i .R2'
          IntOp $R2 $R2 + 1
          IntOp $R2 $R2 * 2
          IntOp $R2 $R2 + $9
          ${If} $R0 != "\??\$EXEPATH"
          ${AndIf} $R0 != "\??\$EXEDIR"
            System::Call 'kernel32::RtlMoveMemory(p r8, p r7, p R2)'
            IntPtrOp $8 $8 + $R2
          ${EndIf}
          IntPtrOp $7 $7 + $R2
        ${Loop}
        IntPtrOp $9 $8 - $5
        IntPtrOp $R3 $7 - $4
        ${If} $1 <> 0
        ${OrIf} $9 = $R3
          ; Nothing of the copy's, or not read.
        ${ElseIf} $9 = 0
          System::Call 'advapi32::RegDeleteValueW(p r0, w "PendingFileRenameOperations")'
        ${Else}
          IntOp $9 $9 + 2
          System::Call 'advapi32::RegSetValueExW(p r0, w "PendingFileRenameOperations", i 0, \
              i 7, p r5, i r9)'
        ${EndIf}
        System::Free $4
        System::Free $5
      ${EndIf}
      System::Call 'advapi32::RegCloseKey(p r0)'
    ${EndIf}
  ${EndIf}
!macroend
