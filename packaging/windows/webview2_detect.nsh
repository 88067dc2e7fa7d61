; Whether the Microsoft Edge WebView2 runtime is installed: the same rule as the program's
; own check (desktop/src/platform/win32/webview2_runtime.h), so that the installer and the
; program never disagree.
;   1. "pv" under <base>\Clients\{GUID}, per machine (32-bit registry view) and per user: a
;      version, not empty and not "0.0.0.0" (what an uninstall leaves);
;   2. else the updater's ClientState\{GUID} value "EBWebView", a folder named by the version
;      (trailing separators ignored);
;   and a version older than 86.0.616.0 does not count.
; Usage:  Push "Microsoft\EdgeUpdate"  Call QuilloraWebView2Installed  Pop $0   ; "1" or "0"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!define QUILLORA_WV2_GUID "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define QUILLORA_WV2_MINIMUM "86.0.616.0"

; $R0: a version text -> $R0 "1" when it counts.
Function QuilloraWebView2VersionCounts
  Push $R1
  StrCmp $R0 "" no
  StrCmp $R0 "0.0.0.0" no
  ${VersionCompare} $R0 "${QUILLORA_WV2_MINIMUM}" $R1
  StrCmp $R1 "2" no
  StrCpy $R0 "1"
  Goto done
  no:
  StrCpy $R0 "0"
  done:
  Pop $R1
FunctionEnd

; $R0: a folder path -> $R0 its last part, trailing separators ignored.
Function QuilloraWebView2FolderName
  Push $R1
  strip:
  StrCpy $R1 $R0 1 -1
  StrCmp $R1 "\" cut
  StrCmp $R1 "/" cut
  Goto name
  cut:
  StrCpy $R0 $R0 -1
  Goto strip
  name:
  ${GetFileName} $R0 $R0
  Pop $R1
FunctionEnd

Function QuilloraWebView2Installed
  Exch $R9
  Push $R0
  SetRegView 32
  ReadRegStr $R0 HKLM "SOFTWARE\$R9\Clients\${QUILLORA_WV2_GUID}" "pv"
  Call QuilloraWebView2VersionCounts
  StrCmp $R0 "1" found
  ReadRegStr $R0 HKLM "SOFTWARE\$R9\ClientState\${QUILLORA_WV2_GUID}" "EBWebView"
  Call QuilloraWebView2FolderName
  Call QuilloraWebView2VersionCounts
  StrCmp $R0 "1" found
  SetRegView default
  ReadRegStr $R0 HKCU "Software\$R9\Clients\${QUILLORA_WV2_GUID}" "pv"
  Call QuilloraWebView2VersionCounts
  StrCmp $R0 "1" found
  ReadRegStr $R0 HKCU "Software\$R9\ClientState\${QUILLORA_WV2_GUID}" "EBWebView"
  Call QuilloraWebView2FolderName
  Call QuilloraWebView2VersionCounts
  StrCmp $R0 "1" found
  StrCpy $R9 "0"
  Goto done
  found:
  StrCpy $R9 "1"
  done:
  SetRegView default
  Pop $R0
  Exch $R9
FunctionEnd
