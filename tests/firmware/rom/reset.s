; Brimwick test ROM: power-on and reset, the interrupt entries and the vectors.
;
; Reset puts every soft switch in a known state (text, page 1, 40 columns, 80STORE,
; RAMRD, RAMWRT, ALTZP, INTCXROM and SLOTC3ROM off, the language card reading ROM),
; points the IRQ hook at $03FE to the plain return, clears text page 1, prints the
; banner on the top line and looks for a disk controller from slot 7 down to slot 1
; (the first card whose ROM page carries the signature $Cn01 = $20, $Cn03 = $00,
; $Cn05 = $03). When the controller's drive 1 holds a disk (an address mark $D5 passes
; under the head within a few thousand nibbles) it starts the card at $Cn00 with
; X = slot * 16; otherwise it says how to boot later (Esc in the echo loop) and runs the
; keyboard echo loop.

        .setcpu "65C02"
        .include "testrom.inc"

        .import COUT, HOME, ECHO
        .export RESET, IRQ, NMI, IRQRET, BANNER, BOOT

; The banner opens the system area, so $D000 identifies this ROM.
        .segment "BANNER"
BANNER:
        .repeat .strlen("BRIMWICK TEST ROM"), i
        .byte .strat("BRIMWICK TEST ROM", i) | $80
        .endrepeat
        .byte 0
NODISK: .byte "NO DISK IN SLOT "
NODISK_SLOT = * - NODISK
        .byte "0. INSERT ONE AND", $8D
        .byte "PRESS ESC TO BOOT IT.", $8D, 0

        .segment "CODE"
RESET:  sei
        cld
        ldx #$FF
        txs
        jsr set_switches
        lda #<IRQRET
        sta IRQHOOK
        lda #>IRQRET
        sta IRQHOOK+1
        jsr HOME
        ldx #0
@banner:
        lda BANNER,x
        beq @scan
        jsr COUT
        inx
        bra @banner
@scan:  lda #$8D
        jsr COUT
        jsr scan_slots
        stx ZP_BOOT
        txa
        beq @echo
        jsr disk_present
        bcs BOOT
        ldy #0
@msg:   lda NODISK,y
        beq @echo
        cpy #NODISK_SLOT
        bne @put
        lda ZP_BOOT             ; the slot's digit
        lsr a
        lsr a
        lsr a
        lsr a
        ora #$B0
@put:   jsr COUT
        iny
        bra @msg
@echo:  jmp ECHO

; BOOT: starts the disk controller found at reset ($Cn00 with X = n * 16); returns
; when there is none.
BOOT:   ldx ZP_BOOT
        beq @none
        txa
        lsr a
        lsr a
        lsr a
        lsr a
        ora #$C0
        sta ZP_PTR+1
        stz ZP_PTR
        jmp (ZP_PTR)
@none:  rts

; Carry set when drive 1 of the controller at X (slot * 16) holds a disk: an address
; mark's $D5 read within 4096 nibbles. The motor is switched off again either way.
disk_present:
        lda DISK_READ,x
        lda DISK_DRIVE1,x
        lda DISK_MOTOR_ON,x
        lda #16
        sta ZP_PTR
        ldy #0
@read:  lda DISK_DATA,x
        bpl @read
        eor #$D5
        bne @next
        lda DISK_MOTOR_OFF,x
        sec
        rts
@next:  dey
        bne @read
        dec ZP_PTR
        bne @read
        lda DISK_MOTOR_OFF,x
        clc
        rts

; Memory and video switches to their reset state. Stores go to the write-only
; switches, reads to the others; the value stored does not matter.
set_switches:
        sta SW_80STORE_OFF
        sta SW_RAMRD_OFF
        sta SW_RAMWRT_OFF
        sta SW_INTCXROM_OFF
        sta SW_ALTZP_OFF
        sta SW_SLOTC3_OFF
        sta SW_80COL_OFF
        sta SW_ALTCHAR_OFF
        bit SW_TEXT
        bit SW_FULL
        bit SW_PAGE1
        bit SW_LORES
        bit SW_DHIRES_OFF
        bit LC_READ_ROM
        bit C8_RELEASE
        rts

; Slots 7 down to 1: X = n * 16 for the first disk controller, 0 when no slot has one. The screen is cleared by now, so an empty slot's
; floating-bus bytes (text bytes with bit 7 cleared) cannot read as $00 at $Cn03.
scan_slots:
        stz ZP_PTR
        ldx #7
@slot:  txa
        ora #$C0
        sta ZP_PTR+1
        ldy #SIG1_OFFSET
        lda (ZP_PTR),y
        cmp #SIG1_VALUE
        bne @next
        ldy #SIG2_OFFSET
        lda (ZP_PTR),y
        cmp #SIG2_VALUE
        bne @next
        ldy #SIG3_OFFSET
        lda (ZP_PTR),y
        cmp #SIG3_VALUE
        beq @found
@next:  dex
        bne @slot
@found: bit C8_RELEASE          ; the slot 3 look switched the internal $C800 ROM in
        txa
        asl a
        asl a
        asl a
        asl a
        tax
        rts

; IRQ and BRK: A, X and Y are pushed (in that order, on top of the processor's P and
; return address) and the handler goes on through the hook at $03FE. A hook ends by
; jumping to IRQRET, which pulls them back and returns from the interrupt.
IRQ:    pha
        phx
        phy
        jmp (IRQHOOK)

IRQRET: ply
        plx
        pla
        rti

; NMI is never raised on this machine.
NMI:    rti

; The internal $C100-$CFFF ROM: each page starts with its own page number, so a test
; can tell it from a card's ROM. No page carries the disk controller signature.
        .segment "INTROM"
        .repeat 15, p
        .byte $C1 + p
        .res 255, $00
        .endrepeat

        .segment "VECTORS"
        .word NMI
        .word RESET
        .word IRQ
