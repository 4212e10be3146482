; ChangeWindowsSize and ChangeEditToSuitableSize on real windows that the
; installer creates (Wine's null graphics driver makes them headless).
!include "${INCLUDE_DIR}\harness.nsh"

!define WS_TOP 0x90000000    ; visible pop-up: no minimum tracking size
!define WS_CTRL 0x50000000   ; visible child

Var Top
Var Edit
Var Ref
Var Other

; Records "left,top,right,bottom" of a window's outer rectangle.
!macro Rect label hwnd
  System::Call '*(i 0, i 0, i 0, i 0) p .R9'
  System::Call 'user32::GetWindowRect(p ${hwnd}, p R9)'
  System::Call '*$R9(i .R1, i .R2, i .R3, i .R4)'
  System::Free $R9
  ${ZhRecord} "${label}" "$R1,$R2,$R3,$R4"
!macroend
!define Rect "!insertmacro Rect"

; Records which child of the top window is at the top of the z-order.
!macro TopChild label
  System::Call 'user32::GetWindow(p $Top, i 5) p .R1'  ; GW_CHILD
  ${If} $R1 == $Edit
    StrCpy $R1 "edit"
  ${ElseIf} $R1 == $Ref
    StrCpy $R1 "ref"
  ${ElseIf} $R1 == $Other
    StrCpy $R1 "other"
  ${EndIf}
  ${ZhRecord} "${label}" "$R1"
!macroend
!define TopChild "!insertmacro TopChild"

; Sets $R8 to "yes" when window `lower` lies somewhere below `upper` in the
; z-order. Other programs' windows may sit between the two, so the walk goes
; down the whole list rather than looking at the next window only.
!macro IsBelow lower upper
  StrCpy $R8 "no"
  StrCpy $R7 ${upper}
  ${Do}
    System::Call 'user32::GetWindow(p R7, i 2) p .R7'  ; GW_HWNDNEXT
    ${If} $R7 == ${lower}
      StrCpy $R8 "yes"
      ${Break}
    ${EndIf}
  ${LoopUntil} $R7 == 0
!macroend
!define IsBelow "!insertmacro IsBelow"

!macro Child var x y w h
  System::Call 'user32::CreateWindowExW(i 0, w "STATIC", w "", i ${WS_CTRL}, i ${x}, i ${y}, i ${w}, i ${h}, p $Top, p 0, p 0, p 0) p .s'
  Pop ${var}
!macroend

Section
  ${ZhBegin}
  System::Call 'user32::CreateWindowExW(i 0, w "STATIC", w "zh", i ${WS_TOP}, i 100, i 120, i 301, i 201, p 0, p 0, p 0, p 0) p .s'
  Pop $Top
  ${If} $Top == 0
    ${ZhRecord} "create" "failed"
  ${EndIf}
  ${Rect} "top-start" $Top

  ; A later top-level window is above it until the resize raises it.
  System::Call 'user32::CreateWindowExW(i 0, w "STATIC", w "zh2", i ${WS_TOP}, i 0, i 0, i 50, i 50, p 0, p 0, p 0, p 0) p .R1'
  ${IsBelow} $Top $R1
  ${ZhRecord} "second-above" "$R8"
  ZaraziHelper::ChangeWindowsSize $Top 1 1
  ${IsBelow} $R1 $Top
  ${ZhRecord} "raised-above-second" "$R8"
  System::Call 'user32::DestroyWindow(p R1)'

  ; Size only; the arguments leave the stack.
  Push "keep-me"
  ZaraziHelper::ChangeWindowsSize $Top 1 1
  ${ZhPopRecord} "left-after-resize"
  ${Rect} "divisors-1-1" $Top
  ZaraziHelper::ChangeWindowsSize $Top 2 1
  ${Rect} "divisors-2-1" $Top
  ZaraziHelper::ChangeWindowsSize $Top 1 2
  ${Rect} "divisors-1-2" $Top
  ZaraziHelper::ChangeWindowsSize $Top 0 2
  ${Rect} "width-divisor-0" $Top
  ZaraziHelper::ChangeWindowsSize $Top 3 0
  ${Rect} "height-divisor-0" $Top
  ZaraziHelper::ChangeWindowsSize $Top 0x2 1
  ${Rect} "hex-divisor" $Top
  ; Not a window: nothing happens, nothing is pushed.
  ZaraziHelper::ChangeWindowsSize 12345 2 2
  ${ZhStackState} "invalid-handle-stack"
  ${ZhDrain}
  ZaraziHelper::ChangeWindowsSize
  ${ZhStackState} "empty-stack-after"

  ; Controls of a page: the first one created is on top of its siblings.
  System::Call 'user32::SetWindowPos(p $Top, p 0, i 0, i 0, i 400, i 300, i 2)'
  !insertmacro Child $Edit 10 20 80 24
  !insertmacro Child $Ref 50 60 200 30
  !insertmacro Child $Other 5 100 60 20
  ${TopChild} "first-on-top"
  ${Rect} "edit-start" $Edit
  ${Rect} "ref-start" $Ref

  ZaraziHelper::ChangeWindowsSize $Other 2 2
  ${Rect} "other-halved" $Other
  ${TopChild} "halved-is-on-top"

  ZaraziHelper::ChangeEditToSuitableSize $Edit $Ref
  ${Rect} "edit-widened" $Edit
  ${TopChild} "widened-is-on-top"

  ; A reference whose right edge lies left of the control's left edge.
  System::Call 'user32::SetWindowPos(p $Ref, p 0, i -70, i 60, i 40, i 30, i 4)'  ; SWP_NOZORDER
  ${Rect} "ref-moved" $Ref
  ZaraziHelper::ChangeEditToSuitableSize $Edit $Ref
  ${Rect} "edit-negative" $Edit

  ; Invalid handles change nothing.
  ZaraziHelper::ChangeEditToSuitableSize 12345 $Ref
  ZaraziHelper::ChangeEditToSuitableSize $Other 12345
  ${Rect} "other-invalid-ref" $Other
  ${ZhStackState} "suitable-stack"
  System::Call 'user32::DestroyWindow(p $Top)'
  ${ZhEnd}
SectionEnd
