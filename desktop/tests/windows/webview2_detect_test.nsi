; The installer's WebView2 check alone: webview2-detect-test.exe /BASE=<key under SOFTWARE>
; /OUT=<file> writes "1" (installed) or "0" to the file. Built by the tests' CMake file.
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
OutFile "${OUT_FILE}"
!include "${DETECT_NSH}"

Section
  ${GetParameters} $0
  ${GetOptions} $0 "/BASE=" $1
  ${GetOptions} $0 "/OUT=" $2
  Push $1
  Call QuilloraWebView2Installed
  Pop $3
  FileOpen $4 $2 w
  FileWrite $4 $3
  FileClose $4
SectionEnd
