      *> Writes records with zoned fields in the sign convention it was compiled for
      *> (-fsign=ASCII or -fsign=EBCDIC), in ASCII or converted to EBCDIC; or reads back
      *> the totals a SUM by the key made of them and checks each against its own sum.
      *>   zoned_round_trip WRITE|CHECK FILE ASCII|EBCDIC
      *> Exit code 0 when the check holds, 1 with a message when it does not.
       IDENTIFICATION DIVISION.
       PROGRAM-ID. ZONEDRT.
       ENVIRONMENT DIVISION.
       INPUT-OUTPUT SECTION.
       FILE-CONTROL.
           SELECT DATA-FILE ASSIGN TO DYNAMIC FILE-NAME
               ORGANIZATION IS SEQUENTIAL
               FILE STATUS IS FILE-STATUS.
       DATA DIVISION.
       FILE SECTION.
       FD DATA-FILE RECORD CONTAINS 10 CHARACTERS.
       01 DATA-RECORD PIC X(10).
       WORKING-STORAGE SECTION.
       01 FILE-NAME PIC X(512).
       01 FILE-STATUS PIC XX.
       01 RUN-MODE PIC X(8).
       01 CHARSET PIC X(8).
       01 ASCII-CHARS PIC X(38)
           VALUE "0123456789{ABCDEFGHI}JKLMNOPQRSTUVWXYZ".
       01 EBCDIC-CHARS PIC X(38) VALUE X"F0F1F2F3F4F5F6F7F8F9C0C1C2C3C4C5C6C7C8C9D0D1D2D3D4D5D6D7D8D9E2E3E4E5E6E7E8E9".
       01 REC.
          05 REC-KEY PIC XX.
          05 REC-AMOUNT PIC S9(5).
          05 REC-COUNT PIC S9(3).
       01 ENTRIES.
          05 ENTRY-ITEM OCCURS 9 TIMES.
             10 E-KEY PIC XX.
             10 E-AMOUNT PIC S9(5) COMP-3.
             10 E-COUNT PIC S9(3) COMP-3.
       01 I PIC 99 COMP.
       01 READ-COUNT PIC 99 COMP VALUE 0.
       01 WANT-AMOUNT PIC S9(7) COMP-3.
       01 WANT-COUNT PIC S9(5) COMP-3.
       01 SHOWN PIC -(7)9.
       01 PREVIOUS-KEY PIC XX VALUE LOW-VALUES.
       01 AT-END PIC X VALUE "N".
       PROCEDURE DIVISION.
           ACCEPT RUN-MODE FROM ARGUMENT-VALUE
           ACCEPT FILE-NAME FROM ARGUMENT-VALUE
           ACCEPT CHARSET FROM ARGUMENT-VALUE
           PERFORM FILL-ENTRIES
           IF RUN-MODE = "WRITE"
               PERFORM WRITE-RECORDS
           ELSE
               PERFORM CHECK-TOTALS
           END-IF
           STOP RUN.

      *> Two records of each key but TX, whose amounts cancel, and ZZ, which the job
      *> omits; NY's total is -1363, negative, the case a wrong sign turns positive.
       FILL-ENTRIES.
           MOVE "NY" TO E-KEY(1)  MOVE  1000 TO E-AMOUNT(1) MOVE  5 TO E-COUNT(1)
           MOVE "NJ" TO E-KEY(2)  MOVE     5 TO E-AMOUNT(2) MOVE -1 TO E-COUNT(2)
           MOVE "NY" TO E-KEY(3)  MOVE -2363 TO E-AMOUNT(3) MOVE -7 TO E-COUNT(3)
           MOVE "CA" TO E-KEY(4)  MOVE    -1 TO E-AMOUNT(4) MOVE  0 TO E-COUNT(4)
           MOVE "TX" TO E-KEY(5)  MOVE    12 TO E-AMOUNT(5) MOVE  3 TO E-COUNT(5)
           MOVE "NJ" TO E-KEY(6)  MOVE     7 TO E-AMOUNT(6) MOVE -2 TO E-COUNT(6)
           MOVE "CA" TO E-KEY(7)  MOVE    -2 TO E-AMOUNT(7) MOVE  1 TO E-COUNT(7)
           MOVE "TX" TO E-KEY(8)  MOVE   -12 TO E-AMOUNT(8) MOVE -3 TO E-COUNT(8)
           MOVE "ZZ" TO E-KEY(9)  MOVE    99 TO E-AMOUNT(9) MOVE  9 TO E-COUNT(9).

       WRITE-RECORDS.
           OPEN OUTPUT DATA-FILE
           PERFORM VARYING I FROM 1 BY 1 UNTIL I > 9
               MOVE E-KEY(I) TO REC-KEY
               MOVE E-AMOUNT(I) TO REC-AMOUNT
               MOVE E-COUNT(I) TO REC-COUNT
               MOVE REC TO DATA-RECORD
               IF CHARSET = "EBCDIC"
                   INSPECT DATA-RECORD CONVERTING ASCII-CHARS TO EBCDIC-CHARS
               END-IF
               WRITE DATA-RECORD
           END-PERFORM
           CLOSE DATA-FILE.

       CHECK-TOTALS.
           OPEN INPUT DATA-FILE
           IF FILE-STATUS NOT = "00"
               DISPLAY "cannot open " FUNCTION TRIM(FILE-NAME) ": " FILE-STATUS
               MOVE 1 TO RETURN-CODE
               STOP RUN
           END-IF
           PERFORM UNTIL AT-END = "Y"
               READ DATA-FILE
                   AT END MOVE "Y" TO AT-END
                   NOT AT END PERFORM CHECK-ONE
               END-READ
           END-PERFORM
           CLOSE DATA-FILE
           IF READ-COUNT NOT = 4
               DISPLAY "expected 4 totals, read " READ-COUNT
               MOVE 1 TO RETURN-CODE
           END-IF.

       CHECK-ONE.
           ADD 1 TO READ-COUNT
           IF CHARSET = "EBCDIC"
               INSPECT DATA-RECORD CONVERTING EBCDIC-CHARS TO ASCII-CHARS
           END-IF
           MOVE DATA-RECORD TO REC
           IF REC-KEY NOT > PREVIOUS-KEY OR REC-KEY = "ZZ"
               DISPLAY "key " REC-KEY " out of place"
               MOVE 1 TO RETURN-CODE
           END-IF
           MOVE REC-KEY TO PREVIOUS-KEY
           MOVE 0 TO WANT-AMOUNT WANT-COUNT
           PERFORM VARYING I FROM 1 BY 1 UNTIL I > 9
               IF E-KEY(I) = REC-KEY
                   ADD E-AMOUNT(I) TO WANT-AMOUNT
                   ADD E-COUNT(I) TO WANT-COUNT
               END-IF
           END-PERFORM
           IF REC-AMOUNT NOT NUMERIC OR REC-COUNT NOT NUMERIC
               DISPLAY "key " REC-KEY ": a total is not a valid zoned number: " DATA-RECORD
               MOVE 1 TO RETURN-CODE
           ELSE
               IF REC-AMOUNT NOT = WANT-AMOUNT
                   MOVE REC-AMOUNT TO SHOWN
                   DISPLAY "key " REC-KEY ": amount read back as " SHOWN
                   MOVE WANT-AMOUNT TO SHOWN
                   DISPLAY "    expected " SHOWN
                   MOVE 1 TO RETURN-CODE
               END-IF
               IF REC-COUNT NOT = WANT-COUNT
                   MOVE REC-COUNT TO SHOWN
                   DISPLAY "key " REC-KEY ": count read back as " SHOWN
                   MOVE 1 TO RETURN-CODE
               END-IF
           END-IF.
