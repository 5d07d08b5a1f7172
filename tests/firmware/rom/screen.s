; Brimwick test ROM: 40-column text output on text page 1 and the keyboard echo loop.
;
; The cursor is ZP_COL/ZP_ROW; a caller may set both to place it (a row past 23 counts
; as 23, a column past 39 wraps before the next character). COUT prints the character
; in A with the normal (high-bit) codes; $8D starts a new line; $88 (left arrow) and $FF
; (delete) step back one column and blank it; other control characters print nothing.
; Writing past row 23 scrolls rows 1-23 up and blanks the bottom row. The screen holes
; (the eight bytes after each 120 displayed bytes of a $80 block) are never touched.

        .setcpu "65C02"
        .include "testrom.inc"

        .export COUT, HOME, ECHO
        .import BOOT

        .segment "CODE"

; COUT: prints A. Keeps A, X and Y.
COUT:   pha
        phx
        phy
        ora #$80
        pha
        jsr set_line
        ldy ZP_COL
        cpy #40
        bcc @fits
        jsr new_line
@fits:  pla
        cmp #$8D
        beq @cr
        cmp #$88
        beq @back
        cmp #$FF
        beq @back
        cmp #$A0
        bcc @done
        ldy ZP_COL
        sta (ZP_LINE),y
        iny
        sty ZP_COL
        cpy #40
        bcc @done
@cr:    jsr new_line
        bra @done
@back:  ldy ZP_COL
        beq @done
        dey
        sty ZP_COL
        lda #NORMAL_SPACE
        sta (ZP_LINE),y
@done:  ply
        plx
        pla
        rts

; HOME: blanks the 24 rows and puts the cursor at row 0, column 0. Keeps A, X and Y.
HOME:   pha
        phx
        phy
        ldx #23
@row:   jsr clear_row
        dex
        bpl @row
        stz ZP_COL
        stz ZP_ROW
        jsr set_line
        ply
        plx
        pla
        rts

; ECHO: never returns. Shows an inverse-space cursor, waits for a key at $C000, clears
; the strobe at $C010, takes the cursor away and prints the key. Esc boots the disk
; controller found at reset (and is printed as nothing when there is none).
ECHO:   jsr set_line
        ldy ZP_COL
        cpy #40
        bcc @show
        jsr new_line
        ldy ZP_COL
@show:  lda (ZP_LINE),y
        sta ZP_UNDER
        lda #CURSOR_CHAR
        sta (ZP_LINE),y
@wait:  lda KBD
        bpl @wait
        bit KBDSTRB
        tax
        lda ZP_UNDER
        sta (ZP_LINE),y
        txa
        cmp #KEY_ESC
        bne @print
        jsr BOOT
@print: jsr COUT
        bra ECHO

; ZP_LINE = address of row ZP_ROW (clamped to 23). Uses X.
set_line:
        ldx ZP_ROW
        cpx #24
        bcc @ok
        ldx #23
        stx ZP_ROW
@ok:    lda row_lo,x
        sta ZP_LINE
        lda row_hi,x
        sta ZP_LINE+1
        rts

; Column 0 of the next row, scrolling at the bottom. Uses A, X, Y.
new_line:
        stz ZP_COL
        lda ZP_ROW
        inc a
        cmp #24
        bcc @ok
        jsr scroll
        lda #23
@ok:    sta ZP_ROW
        jmp set_line

; Rows 1-23 move up one row; row 23 is blanked. Uses A, X, Y.
scroll: ldx #0
@row:   lda row_lo,x
        sta ZP_LINE
        lda row_hi,x
        sta ZP_LINE+1
        lda row_lo+1,x
        sta ZP_PTR
        lda row_hi+1,x
        sta ZP_PTR+1
        ldy #39
@col:   lda (ZP_PTR),y
        sta (ZP_LINE),y
        dey
        bpl @col
        inx
        cpx #23
        bcc @row
        ; falls into clear_row with X = 23

; Blanks row X (40 bytes). Uses A, Y; leaves ZP_LINE at that row.
clear_row:
        lda row_lo,x
        sta ZP_LINE
        lda row_hi,x
        sta ZP_LINE+1
        lda #NORMAL_SPACE
        ldy #39
@col:   sta (ZP_LINE),y
        dey
        bpl @col
        rts

        .segment "RODATA"
; Row r of text page 1 starts at $0400 + (r mod 8) * $80 + (r div 8) * 40.
row_lo: .repeat 24, r
        .byte <(TEXTPAGE1 + (r .mod 8) * $80 + (r / 8) * 40)
        .endrepeat
row_hi: .repeat 24, r
        .byte >(TEXTPAGE1 + (r .mod 8) * $80 + (r / 8) * 40)
        .endrepeat
