; The user's Path (HKCU\Environment): the install folder put into it and taken out of it
; again. The entry this install added is kept in its Apps & Features entry, so that
; only that one is ever taken out. NSIS strings hold 1023 characters: a Path too long
; to hold with the folder added is left as it is, as is one of another type than a
; string. Uses $R0 to $R3 and $7 to $9.
!include "WordFunc.nsh"

!define PATH_RECORD "PathEntry"

; $R0 <- the user's Path ("" when there is none), $R1 <- its type (1 REG_SZ,
; 2 REG_EXPAND_SZ); the error flag set when it cannot be edited.
!macro PathRead
  StrCpy $R0 ""
  StrCpy $R1 2
  ; The type and the size in bytes, as stored (RRF_RT_ANY | RRF_NOEXPAND), of the
  ; value under HKEY_CURRENT_USER (a sign-extended handle).
  System::Call 'advapi32::RegGetValueW(p -2147483647, w "Environment", w "Path", \
      i 0x1000ffff, *i 0 r9, p 0, *i 0 r8) i .r7'
  ClearErrors
  ${If} $7 <> 2
    IntOp $8 $8 / 2
    StrLen $R3 "$INSTDIR"
    IntOp $8 $8 + $R3
    ${If} $7 <> 0
    ${OrIf} $8 > 1020
    ${OrIf} $9 < 1
    ${OrIf} $9 > 2
      SetErrors
    ${Else}
      StrCpy $R1 $9
      ReadRegStr $R0 HKCU "Environment" "Path"
    ${EndIf}
  ${EndIf}
!macroend

; Writes $R0 back with the type $R1 (no value when it is empty) and tells the running
; programs (Explorer above all) that the environment changed.
!macro PathWrite
  ${If} $R0 == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${ElseIf} $R1 == 1
    WriteRegStr HKCU "Environment" "Path" $R0
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $R0
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=2000
!macroend

; Takes the entry an earlier install added out of the Path, if it is still there.
!macro PathRemove
  ReadRegStr $R2 SHCTX "${UNINSTALL_KEY}" "${PATH_RECORD}"
  ${If} $R2 != ""
    !insertmacro PathRead
    ${IfNot} ${Errors}
      ${WordReplace} ";$R0;" ";$R2;" ";" "+" $R3
      ${If} $R3 != ";$R0;"
        StrCpy $R3 $R3 "" 1
        StrCpy $R0 $R3 -1
        !insertmacro PathWrite
      ${EndIf}
    ${EndIf}
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" "${PATH_RECORD}"
  ${EndIf}
!macroend

; Puts the install folder at the end of the Path, unless it is there already.
!macro PathAdd
  !insertmacro PathRead
  ${If} ${Errors}
    DetailPrint "$(PathTooLong)"
  ${Else}
    ${WordFind} ";$R0;" ";$INSTDIR;" "E*" $R3
    ${If} ${Errors}
      ; Taken out again, ";FOLDER" leaves the Path as it was, a final ";" included.
      ${If} $R0 == ""
        StrCpy $R0 "$INSTDIR"
      ${Else}
        StrCpy $R0 "$R0;$INSTDIR"
      ${EndIf}
      !insertmacro PathWrite
      WriteRegStr SHCTX "${UNINSTALL_KEY}" "${PATH_RECORD}" "$INSTDIR"
    ${EndIf}
  ${EndIf}
!macroend
