; Demo disk program, at $6000: mixed hi-res and text on page 1, a striped frame in the
; graphics, a title in the text lines at the bottom, and a run of speaker clicks; then it
; waits forever.
        .setcpu "65C02"

TXTCLR  = $C050
MIXSET  = $C053
LOWSCR  = $C054
HIRES   = $C057
SPKR    = $C030
PTR     = $06           ; and $07
HIRES1  = $2000

        .segment "CODE"
start:
; Clear hi-res page 1.
        lda #>HIRES1
        sta PTR+1
        stz PTR
        ldy #0
        lda #$00
@clear: sta (PTR),y
        iny
        bne @clear
        inc PTR+1
        ldx PTR+1
        cpx #>HIRES1 + $20
        bne @clear

; Every eighth graphics row (0, 8, ..., 152) a full stripe: row 8k lies at text line k's
; address + $1C00.
        ldx #0
@row:   lda lines_lo,x
        sta PTR
        lda lines_hi,x
        clc
        adc #$1C
        sta PTR+1
        ldy #39
        lda #$7F
@dots:  sta (PTR),y
        dey
        bpl @dots
        inx
        cpx #20
        bne @row

; The title on text line 21.
        ldx #21
        lda lines_lo,x
        sta PTR
        lda lines_hi,x
        sta PTR+1
        ldy #0
@text:  lda title,y
        beq @shown
        ora #$80
        sta (PTR),y
        iny
        bra @text
@shown:

; Show it: graphics, mixed, page 1, hi-res.
        bit TXTCLR
        bit MIXSET
        bit LOWSCR
        bit HIRES

; A pause of about 0.65 s first: the boot loaded this program at full speed, which leaves
; the host's sound queue overfull, and the mixer's resynchronisation would drop the first
; clicks made before it settles.
        lda #2
        ldx #0
        ldy #0
@pause: dey
        bne @pause
        dex
        bne @pause
        dec a
        bne @pause

; Clicks: 200 toggles of the speaker, about 1 ms apart.
        ldx #200
@click: bit SPKR
        ldy #200
@wait:  dey
        bne @wait
        dex
        bne @click

done:   bra done

title:  .byte "  BRIMWICK DEMO DISK - OUR OWN BOOT", 0

; Addresses of the 24 text lines of page 1.
lines_lo:
        .repeat 24, i
        .byte <($0400 + (i .mod 8) * $80 + (i / 8) * $28)
        .endrepeat
lines_hi:
        .repeat 24, i
        .byte >($0400 + (i .mod 8) * $80 + (i / 8) * $28)
        .endrepeat
