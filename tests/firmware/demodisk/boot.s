; Demo disk boot sector (track 0, sector 0), loaded at $0800 by the Disk II boot ROM and
; entered at $0801 with X = slot * 16. It loads the program from track 1, logical sectors
; 0 to PAGES - 1, into $6000 upward by calling the ROM's sector read at $Cn5C, one sector
; per call (the ROM comes back to $0801 after each), then switches the drive's motor off
; with a read of the motor-off switch, as a disk operating system does once it has loaded
; what it needs, and runs the program.
        .setcpu "65C02"

BUFL    = $26
BUFH    = $27
SLOT16  = $2B
SECT    = $3D
TRACK   = $41
PAGES   = 4             ; program pages
PROGRAM = $6000
MOTOROFF = $C088        ; + slot * 16

        .segment "BOOT"
sector: .byte 1                 ; the ROM reads this one sector, then comes to $0801

entry:  ldx count
        cpx #PAGES
        beq run
        inc count
        lda physical,x          ; logical sector x of track 1 ...
        sta SECT
        lda #1
        sta TRACK
        txa
        clc
        adc #>PROGRAM           ; ... into page $60 + x
        sta BUFH
        stz BUFL
        lda SLOT16              ; $Cn5C
        lsr a
        lsr a
        lsr a
        lsr a
        ora #$C0
        sta vector+1
        lda #$5C
        sta vector
        jmp (vector)

run:    ldx SLOT16
        lda MOTOROFF,x          ; a read: it also ends an "Enhanced" drive's full speed
        jmp PROGRAM

count:  .byte 0                 ; sectors loaded so far
vector: .word 0
; The physical sector that holds each logical sector of a DOS-order track (the DOS 3.3
; interleave read backwards), at $08F0 where the tests find it.
        .res $F0 - (* - sector), $00
physical:
        .byte 0, 13, 11, 9
